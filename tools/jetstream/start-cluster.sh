#!/usr/bin/env bash
# Starts a store's three-node NATS cluster with JetStream on this machine, for trying failover:
#
#   NATS_TOKEN=<the kiosks' API key> tools/jetstream/start-cluster.sh [data folder]
#
# Clients connect on 127.0.0.1 ports 4222, 4223 and 4224; the nodes route to each other on 6222,
# 6223 and 6224. Each node keeps its JetStream files under the data folder (default: a new
# temporary folder, removed at the end). Stop every node with Ctrl+C. Kill one (the pid is printed)
# to see the kiosks move to the others.
set -euo pipefail

if [[ -z "${NATS_TOKEN:-}" ]]; then
  echo "NATS_TOKEN must hold the token the kiosks use" >&2
  exit 2
fi
server=$(command -v nats-server || true)
if [[ -z "$server" ]]; then
  echo "nats-server not found (apt-get install nats-server)" >&2
  exit 2
fi
data=${1:-}
cleanup_data=0
if [[ -z "$data" ]]; then
  data=$(mktemp -d)
  cleanup_data=1
fi

pids=()
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait || true
  if (( cleanup_data )); then rm -rf "$data"; fi
}
trap stop EXIT INT TERM

# The token goes through a configuration file of the node's own, never the command line.
for i in 1 2 3; do
  dir="$data/node-$i"
  mkdir -p "$dir/store"
  routes=()
  for j in 1 2 3; do
    (( j == i )) || routes+=("nats-route://127.0.0.1:$((6221 + j))")
  done
  umask 077
  cat > "$dir/node.conf" <<CONF
server_name: node-$i
listen: 127.0.0.1:$((4221 + i))
authorization { token: "$NATS_TOKEN" }
jetstream { store_dir: "$dir/store" }
cluster {
  name: store-cluster
  listen: 127.0.0.1:$((6221 + i))
  routes: [ $(IFS=,; echo "${routes[*]}") ]
}
CONF
  "$server" -c "$dir/node.conf" >"$dir/node.log" 2>&1 &
  pids+=($!)
  echo "node-$i: nats://127.0.0.1:$((4221 + i)) (pid $!, log $dir/node.log)"
done

echo
echo "The kiosks' NATS URL: nats://127.0.0.1:4222,nats://127.0.0.1:4223,nats://127.0.0.1:4224"
echo "Streams kept on all three nodes:"
echo "  NATS_TOKEN=... tools/jetstream/create-store-streams.py --url nats://127.0.0.1:4222 --store <id> --replicas 3"
echo "Ctrl+C stops the cluster."
wait

#!/usr/bin/env node
// Local S3-compatible server for the kiosk's tests and demo. It checks request signatures
// (a wrong key pair gets 403 SignatureDoesNotMatch) and keeps objects in a temporary folder.
//
// Usage: node server.js [--port N] [--bucket NAME]... [--access-key K] [--secret-key S]
//                       [--directory DIR] [--seed MANIFEST.json] [--faults] [--verbose]
// Prints the chosen port alone on the first line of standard output once it listens on
// 127.0.0.1 (port 0, the default, picks a free one). MANIFEST is a JSON array of
// {"bucket": "...", "key": "...", "file": "/path"} or {..., "text": "..."} entries to store
// before serving. SIGTERM or SIGINT stops it and removes a folder it created itself.
// --faults lets tests make it misbehave: "GET /__faults__?status=503&count=2&match=location" makes
// the next 2 requests whose path and query contain "location" answer 503 (status 0 drops the
// connection without an answer; "&body=..." answers that body instead of an error document);
// "GET /__faults__" with no status clears every fault.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { Readable } = require('stream');

const S3rver = require('@20minutes/s3rver');
const AWSAccount = require('@20minutes/s3rver/lib/models/account');
const S3Object = require('@20minutes/s3rver/lib/models/object');

function parseArgs(argv) {
  const options = { port: 0, buckets: [], accessKey: 'kiosk-access', secretKey: 'kiosk-secret',
                    directory: null, seed: null, faults: false, verbose: false };
  for (let i = 0; i < argv.length; i++) {
    const name = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`missing value for ${name}`);
      return argv[++i];
    };
    switch (name) {
      case '--port': options.port = Number(value()); break;
      case '--bucket': options.buckets.push(value()); break;
      case '--access-key': options.accessKey = value(); break;
      case '--secret-key': options.secretKey = value(); break;
      case '--directory': options.directory = value(); break;
      case '--seed': options.seed = value(); break;
      case '--faults': options.faults = true; break;
      case '--verbose': options.verbose = true; break;
      default: throw new Error(`unknown option ${name}`);
    }
  }
  if (!Number.isInteger(options.port) || options.port < 0 || options.port > 65535) {
    throw new Error('--port must be an integer in 0-65535');
  }
  if (options.buckets.length === 0) options.buckets.push('kiosk');
  return options;
}

async function seed(server, manifestPath) {
  const entries = JSON.parse(fs.readFileSync(manifestPath, 'utf8'));
  for (const entry of entries) {
    const content = entry.file !== undefined ? fs.readFileSync(entry.file)
                                             : Buffer.from(entry.text ?? '', 'utf8');
    await server.store.putBucket(entry.bucket);
    await server.store.putObject(new S3Object(entry.bucket, entry.key, Readable.from([content]),
      { 'content-type': entry.contentType ?? 'application/octet-stream' }));
  }
}

// Puts the fault switch in front of every other handler of the server's requests.
function installFaults(httpServer) {
  let faults = [];
  const handlers = httpServer.listeners('request');
  httpServer.removeAllListeners('request');
  httpServer.on('request', (request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    if (url.pathname === '/__faults__') {
      const status = url.searchParams.get('status');
      if (status === null) {
        faults = [];
      } else {
        faults.push({ status: Number(status), count: Number(url.searchParams.get('count') ?? '1'),
                      match: url.searchParams.get('match') ?? '', body: url.searchParams.get('body') });
      }
      response.statusCode = 204;
      response.end();
      return;
    }
    const fault = faults.find((f) => f.count > 0 && request.url.includes(f.match));
    if (fault) {
      fault.count -= 1;
      if (fault.status === 0) {
        request.socket.destroy();
        return;
      }
      response.statusCode = fault.status;
      response.setHeader('Content-Type', 'application/xml');
      response.end(fault.body ?? ('<?xml version="1.0" encoding="UTF-8"?><Error><Code>ServiceUnavailable</Code>'
                                  + '<Message>Injected fault</Message></Error>'));
      return;
    }
    for (const handler of handlers) handler.call(httpServer, request, response);
  });
}

async function main() {
  const options = parseArgs(process.argv.slice(2));
  const ownDirectory = options.directory === null;
  const directory = ownDirectory ? fs.mkdtempSync(path.join(os.tmpdir(), 'kiosk-s3-'))
                                 : options.directory;

  // Only our key pair signs requests: drop the built-in one.
  AWSAccount.registry.clear();
  new AWSAccount(123456789012, 'kiosk').createKeyPair(options.accessKey, options.secretKey);

  const server = new S3rver({
    address: '127.0.0.1',
    port: options.port,
    directory,
    silent: !options.verbose,
    vhostBuckets: false,
    configureBuckets: options.buckets.map((name) => ({ name })),
  });
  const { port } = await server.run();
  if (options.faults) installFaults(server.httpServer);
  if (options.seed) await seed(server, options.seed);
  process.stdout.write(`${port}\n`);

  const stop = () => {
    server.close().finally(() => {
      if (ownDirectory) fs.rmSync(directory, { recursive: true, force: true });
      process.exit(0);
    });
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

main().catch((error) => {
  process.stderr.write(`s3-server: ${error.message}\n`);
  process.exit(1);
});

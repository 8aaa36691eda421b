#pragma once
// The one container of shared services: lazily created entries that are shared, watched, invalidated,
// kept or discarded when unobserved, keyed by value in families, and retried when they fail.
//
// An entry is declared once, globally, with its creation rule:
//
//   inline const Provider<std::shared_ptr<Foo>> fooProvider{"fooProvider", [](Ref& ref) { ... }};
//   inline const FutureProvider<int> barProvider{"barProvider",
//       [](Ref ref) -> QCoro::Task<int> { auto foo = ref.watch(fooProvider); co_return 1; },
//       Lifetime::AutoDispose};
//   inline const ProviderFamily<Provider<Vm*>, QString> vmProvider{"vmProvider",
//       [](Ref& ref, const QString& language) { ... }, Lifetime::AutoDispose};
//
// and used through the container (`container.read(fooProvider)`, `co_await container.future(barProvider)`,
// `container.listen(vmProvider("pt"), onChange)`). Everything here belongs to the UI thread.

#include "core/async_value.h"
#include "core/errors.h"
#include "core/provider_args.h"
#include "core/timer_scheduler.h"

#include <QCoroTask>
#include <QObject>

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelbo {

class ProviderContainer;
class Ref;
class Subscription;
template <typename T>
class Provider;
template <typename T>
class FutureProvider;

// Kept entries live until the process ends or they are invalidated; the others are dropped as soon as
// nothing watches or listens to them.
enum class Lifetime { Kept, AutoDispose };

// Raised when a rule uses its Ref after its computation was superseded or its entry disposed.
class StaleRefError : public ProgrammingError {
public:
    explicit StaleRefError(const std::string& name)
        : ProgrammingError("Ref of " + name + " used after its entry was rebuilt or disposed")
    {
    }
};

namespace detail {

class EntryBase;

// What a definition builds entries from; one per declared provider or family.
struct DefinitionBase {
    DefinitionBase(std::string n, Lifetime lt) : name(std::move(n)), lifetime(lt) {}
    virtual ~DefinitionBase() = default;
    virtual std::shared_ptr<EntryBase> makeEntry(ProviderContainer& container, std::shared_ptr<const ArgBase> arg,
                                                 std::string diagnosticName) const = 0;
    std::string name;
    Lifetime lifetime;
};

// How a dependant watches: every state change, or only a new computation ("the future changed").
enum class LinkMode { Value, Future };

class EntryBase : public std::enable_shared_from_this<EntryBase> {
public:
    EntryBase(ProviderContainer& container, const DefinitionBase* definition, std::shared_ptr<const ArgBase> arg,
              std::string name, Lifetime lifetime);
    virtual ~EntryBase();
    EntryBase(const EntryBase&) = delete;
    EntryBase& operator=(const EntryBase&) = delete;

    const std::string& name() const { return _name; }

protected:
    friend class zelbo::ProviderContainer;
    friend class zelbo::Ref;
    friend class zelbo::Subscription;
    template <typename T>
    friend class AsyncEntry;

    // Starts the rule for the current generation (sync entries finish inside).
    virtual void compute(Ref ref) = 0;
    // Drops the value (and rejects nothing: waiters stay for the next computation).
    virtual void dropValue() = 0;
    // Resumes everybody waiting on this entry's value.
    virtual void releaseWaiters() {}
    virtual bool hasWaiters() const { return false; }
    // Whether anything keeps the entry: a listener, a dependant, a waiter.
    bool observed() const;
    void notifyListeners();

    // Runs the rule if there is no current value.
    void ensureComputed();
    void recompute();
    // A failed computation: keeps the error and schedules a retry when the failure allows one.
    void failed(std::exception_ptr error);
    void succeeded() { _retryAttempts = 0; }
    // Tells listeners and dependants that the value changed.
    void changed(bool newComputation);

    ProviderContainer* _container;
    const DefinitionBase* _definition;
    std::shared_ptr<const ArgBase> _arg;
    std::string _name;
    Lifetime _lifetime;

    bool _dirty = true;
    bool _computing = false;
    std::uint64_t _generation = 0;
    int _retryAttempts = 0;
    TimerScheduler::Token _retryTimer;
    std::vector<std::function<void()>> _disposers;
    std::vector<std::weak_ptr<EntryBase>> _dependencies;
    struct Dependant {
        std::weak_ptr<EntryBase> entry;
        LinkMode mode;
    };
    std::vector<Dependant> _dependants;
    struct Listener {
        std::uint64_t id;
        std::function<void()> callback;
    };
    std::vector<Listener> _listeners;
};

template <typename T>
class SyncEntry;
template <typename T>
class AsyncEntry;

template <typename T>
struct SyncDefinition final : DefinitionBase {
    using Rule = std::function<T(Ref&, const ArgBase*)>;
    SyncDefinition(std::string n, Lifetime lt, Rule r) : DefinitionBase(std::move(n), lt), rule(std::move(r))
    {
    }
    std::shared_ptr<EntryBase> makeEntry(ProviderContainer& container, std::shared_ptr<const ArgBase> arg,
                                         std::string diagnosticName) const override;
    Rule rule;
};

template <typename T>
struct AsyncDefinition final : DefinitionBase {
    using Rule = std::function<QCoro::Task<T>(Ref, const ArgBase*)>;
    AsyncDefinition(std::string n, Lifetime lt, Rule r) : DefinitionBase(std::move(n), lt), rule(std::move(r))
    {
    }
    std::shared_ptr<EntryBase> makeEntry(ProviderContainer& container, std::shared_ptr<const ArgBase> arg,
                                         std::string diagnosticName) const override;
    Rule rule;
};

}  // namespace detail

// What a creation rule receives: access to other entries and to its own entry's lifecycle.
class Ref {
public:
    Ref(ProviderContainer& container, std::weak_ptr<detail::EntryBase> entry, std::uint64_t generation)
        : _container(&container), _entry(std::move(entry)), _generation(generation)
    {
    }

    // Value of another entry; this entry is rebuilt when that one changes.
    template <typename T>
    T watch(const Provider<T>& provider);
    template <typename T>
    AsyncValue<T> watch(const FutureProvider<T>& provider);
    // Waits for another entry's data; this entry is rebuilt when that one is recomputed.
    template <typename T>
    QCoro::Task<T> watchFuture(FutureProvider<T> provider);

    // Current value of another entry, without depending on it.
    template <typename T>
    T read(const Provider<T>& provider);
    template <typename T>
    AsyncValue<T> read(const FutureProvider<T>& provider);

    // Runs when this entry's value is discarded (invalidation, rebuild, disposal).
    void onDispose(std::function<void()> action);
    // Discards this entry's value; it is computed again on its next use (at once when observed).
    void invalidateSelf();

    ProviderContainer& container() const { return *_container; }

private:
    std::shared_ptr<detail::EntryBase> checkedEntry() const;
    void link(const std::shared_ptr<detail::EntryBase>& target, detail::LinkMode mode);

    ProviderContainer* _container;
    std::weak_ptr<detail::EntryBase> _entry;
    std::uint64_t _generation;
};

namespace detail {

// What every entry handle holds: the shared definition, and the argument of a family member.
template <typename Def>
class ProviderHandle {
public:
    using Definition = Def;

    ProviderHandle(std::shared_ptr<const Definition> definition, std::shared_ptr<const ArgBase> arg)
        : _definition(std::move(definition)), _arg(std::move(arg))
    {
    }

    const std::shared_ptr<const Definition>& definition() const { return _definition; }
    const std::shared_ptr<const ArgBase>& arg() const { return _arg; }

private:
    std::shared_ptr<const Definition> _definition;
    std::shared_ptr<const ArgBase> _arg;
};

}  // namespace detail

// A synchronous entry (or one member of a family): yields a T at once.
template <typename T>
class Provider : public detail::ProviderHandle<detail::SyncDefinition<T>> {
    using Handle = detail::ProviderHandle<detail::SyncDefinition<T>>;

public:
    using Value = T;
    using typename Handle::Definition;
    using Handle::Handle;

    Provider(std::string name, std::function<T(Ref&)> rule, Lifetime lifetime = Lifetime::Kept)
        : Handle(std::make_shared<Definition>(std::move(name), lifetime,
                                              [rule = std::move(rule)](Ref& ref, const detail::ArgBase*) {
                                                  return rule(ref);
                                              }),
                 nullptr)
    {
    }
};

// An asynchronous entry: loading, then data or error.
template <typename T>
class FutureProvider : public detail::ProviderHandle<detail::AsyncDefinition<T>> {
    using Handle = detail::ProviderHandle<detail::AsyncDefinition<T>>;

public:
    using Value = T;
    using typename Handle::Definition;
    using Handle::Handle;

    FutureProvider(std::string name, std::function<QCoro::Task<T>(Ref)> rule, Lifetime lifetime = Lifetime::Kept)
        : Handle(std::make_shared<Definition>(std::move(name), lifetime,
                                              [rule = std::move(rule)](Ref ref, const detail::ArgBase*) {
                                                  return rule(std::move(ref));
                                              }),
                 nullptr)
    {
    }
};

// A family of entries keyed by an argument compared by value; `family(arg)` names one member.
template <typename P, typename Arg>
class ProviderFamily;

template <typename T, typename Arg>
class ProviderFamily<Provider<T>, Arg> {
public:
    ProviderFamily(std::string name, std::function<T(Ref&, const Arg&)> rule, Lifetime lifetime = Lifetime::AutoDispose)
        : _definition(std::make_shared<detail::SyncDefinition<T>>(
              std::move(name), lifetime, [rule = std::move(rule)](Ref& ref, const detail::ArgBase* arg) {
                  return rule(ref, static_cast<const detail::ArgHolder<Arg>*>(arg)->value);
              }))
    {
    }
    Provider<T> operator()(Arg arg) const
    {
        return Provider<T>(_definition, std::make_shared<detail::ArgHolder<Arg>>(std::move(arg)));
    }

private:
    std::shared_ptr<const detail::SyncDefinition<T>> _definition;
};

template <typename T, typename Arg>
class ProviderFamily<FutureProvider<T>, Arg> {
public:
    ProviderFamily(std::string name, std::function<QCoro::Task<T>(Ref, Arg)> rule,
                   Lifetime lifetime = Lifetime::AutoDispose)
        : _definition(std::make_shared<detail::AsyncDefinition<T>>(
              std::move(name), lifetime, [rule = std::move(rule)](Ref ref, const detail::ArgBase* arg) {
                  return rule(std::move(ref), static_cast<const detail::ArgHolder<Arg>*>(arg)->value);
              }))
    {
    }
    FutureProvider<T> operator()(Arg arg) const
    {
        return FutureProvider<T>(_definition, std::make_shared<detail::ArgHolder<Arg>>(std::move(arg)));
    }

private:
    std::shared_ptr<const detail::AsyncDefinition<T>> _definition;
};

// Keeps an entry observed while it lives; its callback runs whenever the entry's value changes.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::EntryBase> entry, std::uint64_t id) : _entry(std::move(entry)), _id(id) {}
    Subscription(Subscription&& other) noexcept
        : _entry(std::exchange(other._entry, {})), _id(std::exchange(other._id, 0))
    {
    }
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            close();
            _entry = std::exchange(other._entry, {});
            _id = std::exchange(other._id, 0);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { close(); }

    // Stops observing; an unobserved auto-dispose entry is then dropped.
    void close();
    bool active() const { return _id != 0 && !_entry.expired(); }

private:
    std::weak_ptr<detail::EntryBase> _entry;
    std::uint64_t _id = 0;
};

class ProviderContainer {
public:
    explicit ProviderContainer(std::shared_ptr<TimerScheduler> timers = TimerScheduler::qtTimers());
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    template <typename T>
    T read(const Provider<T>& provider);
    template <typename T>
    AsyncValue<T> read(const FutureProvider<T>& provider);
    // Waits for the entry's data (or its failure); keeps the entry alive meanwhile.
    template <typename T>
    QCoro::Task<T> future(FutureProvider<T> provider);

    // Observes an entry (creating it when needed); `onChange` runs after each change of its value.
    template <typename P>
    Subscription listen(const P& provider, std::function<void()> onChange = {});

    // Discards the entry's value and the values of everything that watched it.
    template <typename P>
    void invalidate(const P& provider)
    {
        if (auto entry = find(provider.definition().get(), provider.arg().get()))
            invalidateEntry(entry);
    }

    // Whether the entry currently exists (has been created and not disposed).
    template <typename P>
    bool exists(const P& provider) const
    {
        return find(provider.definition().get(), provider.arg().get()) != nullptr;
    }

    // Replaces an entry's creation rule in this container (tests, demo). Call before its first use.
    template <typename T>
    void overrideWith(const Provider<T>& provider, std::function<T(Ref&)> rule);
    template <typename T>
    void overrideWith(const FutureProvider<T>& provider, std::function<QCoro::Task<T>(Ref)> rule);

    // Names of the live entries, for diagnostics.
    std::vector<std::string> entryNames() const;

    TimerScheduler& timers() { return *_timers; }

private:
    friend class Ref;
    friend class Subscription;
    friend class detail::EntryBase;
    template <typename T>
    friend class detail::AsyncEntry;

    std::shared_ptr<detail::EntryBase> find(const detail::DefinitionBase* definition, const detail::ArgBase* arg) const;
    std::shared_ptr<detail::EntryBase> obtain(const detail::DefinitionBase* definition,
                                              const std::shared_ptr<const detail::ArgBase>& arg);
    template <typename P>
    std::shared_ptr<detail::EntryBase> obtainFor(const P& provider)
    {
        return obtain(provider.definition().get(), provider.arg());
    }

    void invalidateEntry(const std::shared_ptr<detail::EntryBase>& entry);
    void scheduleRecompute(const std::shared_ptr<detail::EntryBase>& entry);
    void maybeDispose(const std::shared_ptr<detail::EntryBase>& entry);
    void dispose(const std::shared_ptr<detail::EntryBase>& entry);
    // Runs clean-ups, forgets dependencies, ends the current generation.
    void clearEntry(detail::EntryBase& entry);
    std::uint64_t addListener(const std::shared_ptr<detail::EntryBase>& entry, std::function<void()> onChange);
    void removeListener(const std::shared_ptr<detail::EntryBase>& entry, std::uint64_t id);
    // Runs `action` on the next turn of the event loop, unless the container is gone by then.
    void post(std::function<void()> action);

    struct Override {
        const detail::DefinitionBase* original;
        std::shared_ptr<const detail::ArgBase> arg;
        std::shared_ptr<const detail::DefinitionBase> replacement;
    };

    std::shared_ptr<TimerScheduler> _timers;
    std::unordered_map<const detail::DefinitionBase*, std::vector<std::shared_ptr<detail::EntryBase>>> _entries;
    std::vector<Override> _overrides;
    std::uint64_t _nextListenerId = 1;
    QObject _context;
    bool _destroying = false;
};

}  // namespace zelbo

#include "core/provider_container_impl.h"

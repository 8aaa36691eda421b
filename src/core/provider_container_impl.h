/*
 * Computes, caches and hands out the values of providers. A call to watch(), read(), future() or
 * listen() obtains the provider's entry, and the entry runs its definition's rule through
 * ensureComputed() and compute(). A synchronous entry keeps a value or an exception; an
 * asynchronous one moves from loading to data or error when its coroutine ends, then has its
 * waiters resumed. The casts from EntryBase rely on makeEntry(): a SyncDefinition builds a
 * SyncEntry and an AsyncDefinition an AsyncEntry, both of the same T.
 */
#pragma once
// Template half of the service container; included by provider_container.h only.

namespace zelbo::detail {

// Entry of a rule that returns its value directly. The definition is held as a plain pointer, so
// it has to exist for as long as the entry may compute.
template <typename T>
class SyncEntry final : public EntryBase {
public:
    SyncEntry(ProviderContainer& container, const SyncDefinition<T>* definition, std::shared_ptr<const ArgBase> arg,
              std::string name)
        : EntryBase(container, definition, std::move(arg), std::move(name), definition->lifetime), _rule(definition)
    {
    }

    // The value, or the failure of the last computation rethrown.
    T get()
    {
        ensureComputed();
        // The error is tested first, so the optional is dereferenced only when no failure is
        // stored.
        if (_error)
            std::rethrow_exception(_error);
        return *_value;
    }

protected:
    void compute(Ref ref) override
    {
        // Both outcomes of the previous run are cleared first; a stale error would otherwise hide
        // the new value from get().
        _value.reset();
        _error = nullptr;
        try {
            _value.emplace(_rule->rule(ref, _arg.get()));
            succeeded();
        } catch (...) {
            failed(std::current_exception());
            _error = std::current_exception();
        }
    }
    void dropValue() override
    {
        _value.reset();
        _error = nullptr;
    }

private:
    const SyncDefinition<T>* _rule;
    std::optional<T> _value;
    std::exception_ptr _error;
};

template <typename T>
class AsyncEntry final : public EntryBase {
public:
    AsyncEntry(ProviderContainer& container, const AsyncDefinition<T>* definition, std::shared_ptr<const ArgBase> arg,
               std::string name)
        : EntryBase(container, definition, std::move(arg), std::move(name), definition->lifetime), _rule(definition)
    {
    }

    AsyncValue<T> state()
    {
        ensureComputed();
        return _state;
    }

    // Awaitable that completes when the entry holds data or an error.
    class Settled {
    public:
        // Only a weak reference is kept, so awaiting does not hold the entry alive; the name is
        // copied for the message needed once the entry is gone.
        explicit Settled(std::shared_ptr<AsyncEntry> entry) : _entry(entry), _name(entry->name()) {}
        bool await_ready() const
        {
            // A disposed entry counts as ready, so await_resume() runs at once and reports it
            // instead of leaving the waiter suspended.
            auto entry = _entry.lock();
            return !entry || !entry->_state.isLoading();
        }
        void await_suspend(std::coroutine_handle<> waiter) const
        {
            if (auto entry = _entry.lock())
                entry->_waiters.push_back(waiter);
        }
        T await_resume() const
        {
            // The state is looked up again here because a suspended waiter resumes from a posted
            // call, and by then the entry may be gone or loading again.
            auto entry = _entry.lock();
            if (!entry)
                throw ZelboException(_name + " was disposed before it produced a value");
            if (entry->_state.hasError())
                std::rethrow_exception(entry->_state.error());
            if (entry->_state.isLoading())
                throw ZelboException(_name + " was rebuilt while it was awaited");
            return entry->_state.value();
        }

    private:
        std::weak_ptr<AsyncEntry> _entry;
        std::string _name;
    };

    Settled settled()
    {
        ensureComputed();
        return Settled(std::static_pointer_cast<AsyncEntry>(shared_from_this()));
    }

protected:
    void compute(Ref ref) override
    {
        // Loading is set before run() starts: a rule that never suspends stores its result before
        // run() returns, and the reverse order would overwrite it.
        _state = AsyncValue<T>::loading();
        run(std::static_pointer_cast<AsyncEntry>(shared_from_this()), std::move(ref), _generation);
    }
    // A waiter that resumes after this and before new data arrives finds the loading state and
    // gets the "was rebuilt" exception.
    void dropValue() override { _state = AsyncValue<T>::loading(); }
    bool hasWaiters() const override { return !_waiters.empty(); }
    void releaseWaiters() override
    {
        // Waiters resume on the event loop, never inside the code that settled or dropped the entry.
        auto waiters = std::exchange(_waiters, {});
        if (_container->_destroying)
            return;  // the process is tearing the container down: nobody is left to resume
        for (auto waiter : waiters)
            _container->post([waiter]() { waiter.resume(); });
    }

private:
    // Drives one computation. The generation passed in marks which computation this is, so that
    // its result can be told from that of a later one.
    static QCoro::Task<> run(std::shared_ptr<AsyncEntry> self, Ref ref, std::uint64_t generation)
    {
        std::weak_ptr<AsyncEntry> weak = self;
        auto rule = self->_rule;
        // The rule receives the argument as a raw pointer, so this copy keeps it alive in the
        // coroutine frame even if the entry goes away meanwhile.
        auto arg = self->_arg;
        self.reset();  // the computation must not keep its entry alive
        std::optional<T> result;
        std::exception_ptr error;
        try {
            auto computation = rule->rule(std::move(ref), arg.get());
            result.emplace(co_await computation);
        } catch (...) {
            error = std::current_exception();
        }
        auto entry = weak.lock();
        // For example, a run started as generation 3 that ends when the entry is at 4 leaves state
        // and waiters untouched; the waiters stay queued for the run of generation 4.
        if (!entry || entry->_generation != generation)
            co_return;  // superseded: a newer computation owns the entry
        if (error) {
            entry->_state = AsyncValue<T>::error(error);
            entry->failed(error);
        } else {
            entry->_state = AsyncValue<T>::data(std::move(*result));
            entry->succeeded();
        }
        entry->releaseWaiters();
        if (entry->_computing) {
            // The rule finished without ever suspending: tell listeners once compute() has returned,
            // so that one reading the entry back does not find it still computing.
            std::weak_ptr<EntryBase> later = entry;
            // The posted call holds the entry weakly and checks the generation again, so a notice
            // for a disposed or recomputed entry is dropped.
            entry->_container->post([later, generation]() {
                auto settled = later.lock();
                if (settled && settled->_generation == generation)
                    settled->changed(false);
            });
        } else {
            entry->changed(false);
        }
    }

    const AsyncDefinition<T>* _rule;
    AsyncValue<T> _state = AsyncValue<T>::loading();
    std::vector<std::coroutine_handle<>> _waiters;
};

template <typename T>
std::shared_ptr<EntryBase> SyncDefinition<T>::makeEntry(ProviderContainer& container,
                                                        std::shared_ptr<const ArgBase> arg,
                                                        std::string diagnosticName) const
{
    return std::make_shared<SyncEntry<T>>(container, this, std::move(arg), std::move(diagnosticName));
}

template <typename T>
std::shared_ptr<EntryBase> AsyncDefinition<T>::makeEntry(ProviderContainer& container,
                                                         std::shared_ptr<const ArgBase> arg,
                                                         std::string diagnosticName) const
{
    return std::make_shared<AsyncEntry<T>>(container, this, std::move(arg), std::move(diagnosticName));
}

}  // namespace zelbo::detail

namespace zelbo {

template <typename T>
T Ref::watch(const Provider<T>& provider)
{
    checkedEntry();
    auto target = _container->obtainFor(provider);
    // The link is made before the value is read, so the dependency is recorded even when get()
    // rethrows the target's failure.
    link(target, detail::LinkMode::Value);
    return std::static_pointer_cast<detail::SyncEntry<T>>(target)->get();
}

template <typename T>
AsyncValue<T> Ref::watch(const FutureProvider<T>& provider)
{
    checkedEntry();
    auto target = _container->obtainFor(provider);
    link(target, detail::LinkMode::Value);
    return std::static_pointer_cast<detail::AsyncEntry<T>>(target)->state();
}

// The provider is taken by value because a coroutine may outlive the caller's reference. The Ref
// itself is used only before the first suspension.
template <typename T>
QCoro::Task<T> Ref::watchFuture(FutureProvider<T> provider)
{
    checkedEntry();
    auto target = std::static_pointer_cast<detail::AsyncEntry<T>>(_container->obtainFor(provider));
    link(target, detail::LinkMode::Future);
    auto settled = target->settled();
    // Holding the strong pointer across the co_await would keep the entry alive; Settled needs
    // only its weak one.
    target.reset();
    co_return co_await settled;
}

template <typename T>
T Ref::read(const Provider<T>& provider)
{
    checkedEntry();
    return _container->read(provider);
}

template <typename T>
AsyncValue<T> Ref::read(const FutureProvider<T>& provider)
{
    checkedEntry();
    return _container->read(provider);
}

template <typename T>
T ProviderContainer::read(const Provider<T>& provider)
{
    auto entry = obtainFor(provider);
    // The check sits in a destructor so that it runs after the value has been copied out and also
    // when get() throws. Without it, a failing rule would skip maybeDispose().
    struct DisposeCheck {
        ProviderContainer* container;
        std::shared_ptr<detail::EntryBase> entry;
        ~DisposeCheck() { container->maybeDispose(entry); }
    } check{this, entry};
    return std::static_pointer_cast<detail::SyncEntry<T>>(entry)->get();
}

template <typename T>
AsyncValue<T> ProviderContainer::read(const FutureProvider<T>& provider)
{
    auto entry = obtainFor(provider);
    auto state = std::static_pointer_cast<detail::AsyncEntry<T>>(entry)->state();
    // A failure of the rule is stored in the state, not thrown, so a plain call after the read is
    // enough here.
    maybeDispose(entry);
    return state;
}

template <typename T>
QCoro::Task<T> ProviderContainer::future(FutureProvider<T> provider)
{
    // The subscription keeps an auto-dispose entry alive until its value arrives.
    Subscription keepAlive = listen(provider);
    auto entry = std::static_pointer_cast<detail::AsyncEntry<T>>(obtainFor(provider));
    auto settled = entry->settled();
    entry.reset();
    co_return co_await settled;
}

template <typename P>
Subscription ProviderContainer::listen(const P& provider, std::function<void()> onChange)
{
    auto entry = obtainFor(provider);
    // The listener is registered before the first computation, so the entry already has it while
    // the rule runs.
    const auto id = addListener(entry, std::move(onChange));
    entry->ensureComputed();
    return Subscription(entry, id);
}

// Replaces the rule for this provider's definition and argument. The replacement keeps the
// original's name and lifetime, and its rule ignores the argument pointer because the override is
// recorded for that one argument.
template <typename T>
void ProviderContainer::overrideWith(const Provider<T>& provider, std::function<T(Ref&)> rule)
{
    const auto* original = provider.definition().get();
    auto replacement = std::make_shared<detail::SyncDefinition<T>>(
        original->name, original->lifetime,
        [rule = std::move(rule)](Ref& ref, const detail::ArgBase*) { return rule(ref); });
    _overrides.push_back({original, provider.arg(), std::move(replacement)});
}

template <typename T>
void ProviderContainer::overrideWith(const FutureProvider<T>& provider, std::function<QCoro::Task<T>(Ref)> rule)
{
    const auto* original = provider.definition().get();
    auto replacement = std::make_shared<detail::AsyncDefinition<T>>(
        original->name, original->lifetime,
        [rule = std::move(rule)](Ref ref, const detail::ArgBase*) { return rule(std::move(ref)); });
    // The definition pointer and the argument together identify what is replaced, so other
    // arguments of the same family need their own override.
    _overrides.push_back({original, provider.arg(), std::move(replacement)});
}

}  // namespace zelbo

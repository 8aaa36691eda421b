/*
 * Creates, computes, invalidates and disposes the shared entries, and keeps the links between
 * them. obtain finds or makes an entry, ensureComputed runs its rule, and Ref::link records a
 * watched entry on both sides. invalidateEntry follows those links to everything built on a value,
 * while clearEntry cuts them and raises _generation, which turns older Refs stale. Disposal is
 * posted to the event loop and checks again there, so an entry watched anew in the meantime
 * survives.
 */
#include "core/provider_container.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace zelbo {

namespace {

constexpr int kMaxRetries = 10;
constexpr std::chrono::milliseconds kFirstRetryDelay{200};
constexpr std::chrono::milliseconds kLongestRetryDelay{6400};

// Programming errors (std::logic_error and its kind) are bugs: computing again cannot mend them.
bool retryable(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::logic_error&) {
        return false;
    } catch (...) {
        return true;
    }
}

}  // namespace

namespace detail {

EntryBase::EntryBase(ProviderContainer& container, const DefinitionBase* definition, std::shared_ptr<const ArgBase> arg,
                     std::string name, Lifetime lifetime)
    : _container(&container), _definition(definition), _arg(std::move(arg)), _name(std::move(name)), _lifetime(lifetime)
{
}

EntryBase::~EntryBase() = default;

bool EntryBase::observed() const
{
    if (!_listeners.empty() || hasWaiters())
        return true;
    return std::any_of(_dependants.begin(), _dependants.end(), [](const Dependant& d) { return !d.entry.expired(); });
}

void EntryBase::ensureComputed()
{
    // Tested before _dirty, since recompute clears _dirty first: the other way round, a rule that
    // reaches its own entry again would take it for ready.
    if (_computing)
        throw ProgrammingError("Circular dependency while computing " + _name);
    if (!_dirty)
        return;
    recompute();
}

void EntryBase::recompute()
{
    // Cleared before the rule runs, so that an invalidation during the rule sets it again and the
    // next use recomputes; clearing it afterwards would lose that.
    _dirty = false;
    _computing = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{_computing};
    compute(Ref(*_container, weak_from_this(), _generation));
}

void EntryBase::failed(std::exception_ptr error)
{
    if (!retryable(error) || _retryAttempts >= kMaxRetries)
        return;
    // Doubles from 200 ms up to the cap: attempts 0 to 5 wait 200, 400, 800, 1600, 3200 and 6400
    // ms, attempts 6 to 9 wait 6400 each, about 38 seconds in all.
    const auto delay = std::min(kLongestRetryDelay, kFirstRetryDelay * (1 << _retryAttempts));
    ++_retryAttempts;
    std::weak_ptr<EntryBase> weak = weak_from_this();
    _retryTimer = _container->timers().schedule(delay, [weak]() {
        auto self = weak.lock();
        if (!self)
            return;
        self->_retryTimer.release();
        // invalidateEntry sets the count to zero, so it is put back afterwards; otherwise each
        // retry would wait 200 ms and the limit would never be reached.
        const int attempts = self->_retryAttempts;
        self->_container->invalidateEntry(self);
        self->_retryAttempts = attempts;
        self->ensureComputed();
    });
}

void EntryBase::notifyListeners()
{
    std::vector<std::function<void()>> callbacks;
    for (const auto& listener : _listeners) {
        if (listener.callback)
            callbacks.push_back(listener.callback);
    }
    for (const auto& callback : callbacks)
        callback();
}

void EntryBase::changed(bool newComputation)
{
    // A copy, because invalidating a dependant makes clearEntry erase it from this very list.
    auto dependants = _dependants;
    for (const auto& dependant : dependants) {
        if (dependant.mode == LinkMode::Value || newComputation) {
            if (auto entry = dependant.entry.lock())
                _container->invalidateEntry(entry);
        }
    }
    notifyListeners();
}

}  // namespace detail

void Subscription::close()
{
    if (_id == 0)
        return;
    if (auto entry = _entry.lock())
        entry->_container->removeListener(entry, _id);
    _entry.reset();
    _id = 0;
}

std::shared_ptr<detail::EntryBase> Ref::checkedEntry() const
{
    // clearEntry raises the generation, so a Ref made at generation 3 throws here once the entry
    // is at 4, even though the entry still exists.
    auto entry = _entry.lock();
    if (!entry || entry->_generation != _generation)
        throw StaleRefError(entry ? entry->name() : std::string("an entry"));
    return entry;
}

void Ref::link(const std::shared_ptr<detail::EntryBase>& target, detail::LinkMode mode)
{
    auto self = checkedEntry();
    if (target == self)
        throw ProgrammingError(self->name() + " watches itself");
    // One record per dependant: watching twice adds nothing, but Value replaces Future and is
    // never weakened back.
    for (auto& dependant : target->_dependants) {
        if (dependant.entry.lock() == self) {
            if (mode == detail::LinkMode::Value)
                dependant.mode = mode;
            return;
        }
    }
    target->_dependants.push_back({self, mode});
    self->_dependencies.push_back(target);
}

void Ref::onDispose(std::function<void()> action)
{
    checkedEntry()->_disposers.push_back(std::move(action));
}

void Ref::invalidateSelf()
{
    // Unlike the calls that go through checkedEntry, a stale Ref is ignored here, so a late
    // callback of an old computation cannot discard a newer value.
    auto entry = _entry.lock();
    if (entry && entry->_generation == _generation)
        _container->invalidateEntry(entry);
}

ProviderContainer::ProviderContainer(std::shared_ptr<TimerScheduler> timers) : _timers(std::move(timers)) {}

ProviderContainer::~ProviderContainer()
{
    // Set before the clean-ups run: it keeps clearEntry from posting disposals and obtain from
    // creating entries. With the map emptied next, a clean-up that asks obtain for an entry gets a
    // ProgrammingError.
    _destroying = true;
    auto entries = std::exchange(_entries, {});
    for (auto& [definition, list] : entries) {
        for (auto& entry : list) {
            clearEntry(*entry);
            entry->releaseWaiters();
        }
    }
}

std::shared_ptr<detail::EntryBase> ProviderContainer::find(const detail::DefinitionBase* definition,
                                                           const detail::ArgBase* arg) const
{
    auto it = _entries.find(definition);
    if (it == _entries.end())
        return nullptr;
    for (const auto& entry : it->second) {
        // Without an argument only an entry without one matches; otherwise arguments are compared
        // by value, so two separate holders of "pt" name the same member.
        const bool same = arg ? (entry->_arg && arg->equals(*entry->_arg)) : !entry->_arg;
        if (same)
            return entry;
    }
    return nullptr;
}

std::shared_ptr<detail::EntryBase> ProviderContainer::obtain(const detail::DefinitionBase* definition,
                                                             const std::shared_ptr<const detail::ArgBase>& arg)
{
    if (auto entry = find(definition, arg.get()))
        return entry;
    if (_destroying)
        throw ProgrammingError("The container is being destroyed: cannot create " + definition->name);
    const detail::DefinitionBase* source = definition;
    for (const auto& item : _overrides) {
        if (item.original != definition)
            continue;
        // An override without an argument fits every member, and the search goes on after it. With
        // one for the family and one for "pt", "pt" gets its own rule and "en" the family's,
        // whichever was added first.
        const bool sameArg = item.arg ? (arg && item.arg->equals(*arg)) : true;
        if (sameArg) {
            source = item.replacement.get();
            if (item.arg)
                break;  // an override of this very member beats one of the whole family
        }
    }
    std::string name = definition->name;
    if (arg)
        name += "(" + arg->describe() + ")";
    auto entry = source->makeEntry(*this, arg, std::move(name));
    // Filed under the declared definition even when a replacement built it, because find and
    // dispose look it up by that key.
    entry->_definition = definition;
    _entries[definition].push_back(entry);
    return entry;
}

void ProviderContainer::invalidateEntry(const std::shared_ptr<detail::EntryBase>& entry)
{
    if (entry->_dirty && !entry->_computing)
        return;  // nothing computed yet: nothing to discard
    clearEntry(*entry);
    entry->dropValue();
    entry->_dirty = true;
    entry->_retryAttempts = 0;
    // Taken out before the walk, since each dependant's clearEntry erases from this list. If A
    // watches B and C, which both watch D, invalidating D discards A through B, and C then no
    // longer lists it.
    auto dependants = std::exchange(entry->_dependants, {});
    for (const auto& dependant : dependants) {
        if (auto other = dependant.entry.lock())
            invalidateEntry(other);
    }
    // The dependants were just unlinked, so only listeners and waiters count here; a dependant
    // that is itself observed schedules its own recompute.
    if (!entry->_listeners.empty() || entry->hasWaiters())
        scheduleRecompute(entry);
    else
        maybeDispose(entry);
}

void ProviderContainer::scheduleRecompute(const std::shared_ptr<detail::EntryBase>& entry)
{
    std::weak_ptr<detail::EntryBase> weak = entry;
    post([weak]() {
        auto self = weak.lock();
        if (!self || !self->observed())
            return;
        self->ensureComputed();
        self->notifyListeners();
    });
}

void ProviderContainer::maybeDispose(const std::shared_ptr<detail::EntryBase>& entry)
{
    if (entry->_lifetime != Lifetime::AutoDispose || entry->observed())
        return;
    std::weak_ptr<detail::EntryBase> weak = entry;
    post([this, weak]() {
        auto self = weak.lock();
        if (self && !self->observed())
            dispose(self);
    });
}

void ProviderContainer::dispose(const std::shared_ptr<detail::EntryBase>& entry)
{
    // Removed from the map before the clean-ups run, so one that asks for the same entry gets a
    // new one, not the one being torn down.
    auto it = _entries.find(entry->_definition);
    if (it != _entries.end()) {
        auto& list = it->second;
        list.erase(std::remove(list.begin(), list.end(), entry), list.end());
        if (list.empty())
            _entries.erase(it);
    }
    clearEntry(*entry);
    entry->dropValue();
    entry->_dirty = true;
    entry->releaseWaiters();
}

void ProviderContainer::clearEntry(detail::EntryBase& entry)
{
    ++entry._generation;
    entry._retryTimer.cancel();
    auto disposers = std::exchange(entry._disposers, {});
    for (auto& action : disposers) {
        try {
            action();
        } catch (const std::exception& error) {
            log::line("❌ Clean-up of " + entry.name() + " failed: " + log::describe(error));
        }
    }
    auto dependencies = std::exchange(entry._dependencies, {});
    for (const auto& weakDependency : dependencies) {
        auto dependency = weakDependency.lock();
        if (!dependency)
            continue;
        auto& list = dependency->_dependants;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&entry](const detail::EntryBase::Dependant& d) {
                                      auto other = d.entry.lock();
                                      return !other || other.get() == &entry;
                                  }),
                   list.end());
        if (!_destroying)
            maybeDispose(dependency);
    }
}

std::uint64_t ProviderContainer::addListener(const std::shared_ptr<detail::EntryBase>& entry,
                                             std::function<void()> onChange)
{
    // Ids start at 1, as a Subscription takes 0 for closed.
    const auto id = _nextListenerId++;
    entry->_listeners.push_back({id, std::move(onChange)});
    return id;
}

void ProviderContainer::removeListener(const std::shared_ptr<detail::EntryBase>& entry, std::uint64_t id)
{
    auto& list = entry->_listeners;
    list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& l) { return l.id == id; }), list.end());
    if (!_destroying)
        maybeDispose(entry);
}

void ProviderContainer::post(std::function<void()> action)
{
    QTimer::singleShot(0, &_context, std::move(action));
}

std::vector<std::string> ProviderContainer::entryNames() const
{
    std::vector<std::string> names;
    for (const auto& [definition, list] : _entries) {
        for (const auto& entry : list)
            names.push_back(entry->name());
    }
    // The map is unordered, so sorting gives the same output for the same entries.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zelbo

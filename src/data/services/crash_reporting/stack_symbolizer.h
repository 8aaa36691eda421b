#pragma once
// Turns raw return addresses into stack frames: module, function name and the images they came from.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

// One mapping of a file into the address space, as listed by /proc/<pid>/maps.
struct MemoryMapping {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t fileOffset = 0;
    std::string path;
};

// Parses the text of /proc/<pid>/maps (or the module list a Windows run writes in that form); keeps
// only mappings of files (absolute paths).
std::vector<MemoryMapping> parseMemoryMaps(std::string_view text);

// The return addresses of the calling thread, innermost first, without the first `skip` frames.
std::vector<std::uint64_t> captureStackAddresses(int skip);

// The text of /proc/self/maps (empty when unreadable).
std::string currentMemoryMaps();

// The GNU build ids of the modules loaded now, by canonical path (read from memory, no file access).
std::map<std::string, std::string> loadedModuleBuildIds();

// Symbolizes the addresses of one process from its memory map; reads function names from the modules' ELF symbol tables.
class StackSymbolizer {
public:
    // `buildIds` are the ids the modules had in the process that made the stack: a file on disk that
    // changed since (an update) is not used for names, and the recorded id is reported instead.
    StackSymbolizer(std::vector<MemoryMapping> mappings, std::string appExecutable,
                    std::map<std::string, std::string> buildIds = {});
    ~StackSymbolizer();

    // Frames for the addresses (innermost first in, oldest first out), as the crash-report protocol lists them.
    // Every address is a return address, except the first when it is the interrupted instruction itself.
    nlohmann::json frames(const std::vector<std::uint64_t>& addresses, bool firstIsExact = false);
    // The images that the frames produced so far came from ("debug_meta" of an event).
    nlohmann::json debugMeta() const;

    struct Module;

private:
    Module* moduleFor(std::uint64_t address);

    std::vector<MemoryMapping> _mappings;
    std::string _appExecutable;
    std::map<std::string, std::string> _buildIds;
    std::map<std::string, std::unique_ptr<Module>> _modules;
};

}  // namespace zelbo

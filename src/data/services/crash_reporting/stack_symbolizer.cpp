/*
 * Resolves raw addresses to modules and function names, using a process's memory map and the ELF
 * files it lists. parseMemoryMaps() supplies the mappings; StackSymbolizer finds the one holding
 * an address, loads that file's symbols once into a cached Module and translates between run-time
 * and file addresses. Build ids tell whether the file on disk is still the one that was loaded.
 * debugMeta() reports the modules that frames() has touched, so it has to be called after it.
 */
#include "data/services/crash_reporting/stack_symbolizer.h"

#include "platform/platform.h"

#include <QFile>
#include <QFileInfo>

#include <link.h>
#include <elf.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace zelbo {
namespace {

std::string hex(std::uint64_t value)
{
    // A 64-bit value needs at most 16 hexadecimal digits. to_chars writes no terminator, so the
    // string is cut at res.ptr.
    char buffer[24];
    auto res = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    return "0x" + std::string(buffer, res.ptr);
}

// The GNU build id as the debug identifier form: the first 16 bytes read as a little-endian GUID.
std::string debugIdFromBuildId(const std::string& buildIdHex)
{
    // 32 digits are 16 bytes; a shorter id cannot fill the GUID and gives an empty string.
    if (buildIdHex.size() < 32)
        return {};
    auto byteAt = [&](int i) { return buildIdHex.substr(static_cast<size_t>(i) * 2, 2); };
    std::string id;
    // The first three groups are byte-swapped and the rest keep their order:
    // 00112233445566778899aabbccddeeff becomes 33221100-5544-7766-8899-aabbccddeeff.
    for (int i : {3, 2, 1, 0})
        id += byteAt(i);
    id += '-';
    for (int i : {5, 4})
        id += byteAt(i);
    id += '-';
    for (int i : {7, 6})
        id += byteAt(i);
    id += '-';
    for (int i : {8, 9})
        id += byteAt(i);
    id += '-';
    for (int i = 10; i < 16; ++i)
        id += byteAt(i);
    return id;
}

}  // namespace

// An ELF file's function symbols and identity, read once per symbolization.
struct StackSymbolizer::Module {
    struct Symbol {
        // An address as the file states it, before relocation; symbolAt() expects its argument in
        // the same form.
        std::uint64_t value;
        std::uint64_t size;
        std::string name;
    };
    std::string path;
    std::uint64_t base = 0;      // lowest mapped address
    std::uint64_t end = 0;       // highest mapped address
    std::uint64_t firstVaddr = 0;  // page-aligned address of the first loaded segment in the file
    std::string buildId;
    std::vector<Symbol> symbols;  // sorted by value
    // Set by frames() once an address falls into this module; debugMeta() lists only such modules.
    bool used = false;

    // Fills firstVaddr, buildId and symbols from the file at `path`. A file that cannot be opened,
    // mapped or recognised leaves them at their defaults, so its frames simply get no function
    // name.
    void load()
    {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            return;
        const qint64 size = file.size();
        // The mapping ends when `file` is destroyed at the end of this method, so whatever is kept
        // must be copied out of it.
        const uchar* data = file.map(0, size);
        if (!data || size < static_cast<qint64>(sizeof(Elf64_Ehdr)))
            return;
        auto inFile = [&](std::uint64_t offset, std::uint64_t length) {
            // Comparing against the remaining space avoids offset + length, which could wrap
            // around. With a size of 100, offset 90 and length 20 fail because only 10 bytes
            // remain.
            return offset <= static_cast<std::uint64_t>(size) && length <= static_cast<std::uint64_t>(size) - offset;
        };
        Elf64_Ehdr eh;
        // Headers are copied out with memcpy because their offsets in the file need not be aligned
        // for the struct.
        std::memcpy(&eh, data, sizeof eh);
        if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
            return;
        // With 4096-byte pages the mask clears the low 12 bits, so 0x1234 becomes 0x1000. Mappings
        // begin on page boundaries, so firstVaddr has to be rounded the same way to correspond to
        // `base`.
        const std::uint64_t pageMask = ~static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE) - 1);
        bool firstLoad = true;
        for (int i = 0; i < eh.e_phnum; ++i) {
            const std::uint64_t off = eh.e_phoff + static_cast<std::uint64_t>(i) * eh.e_phentsize;
            if (!inFile(off, sizeof(Elf64_Phdr)))
                break;
            Elf64_Phdr ph;
            std::memcpy(&ph, data + off, sizeof ph);
            // ELF lists loadable segments by ascending address, so the first one is the lowest and
            // belongs to the lowest mapping.
            if (ph.p_type == PT_LOAD && firstLoad) {
                firstVaddr = ph.p_vaddr & pageMask;
                firstLoad = false;
            } else if (ph.p_type == PT_NOTE && inFile(ph.p_offset, ph.p_filesz) && buildId.empty()) {
                readBuildId(data + ph.p_offset, ph.p_filesz);
            }
        }
        // The headers are gathered before any symbol is read because sh_link is an index into this
        // table and may point to a later section.
        std::vector<Elf64_Shdr> sections;
        for (int i = 0; i < eh.e_shnum; ++i) {
            const std::uint64_t off = eh.e_shoff + static_cast<std::uint64_t>(i) * eh.e_shentsize;
            if (!inFile(off, sizeof(Elf64_Shdr)))
                return;
            Elf64_Shdr sh;
            std::memcpy(&sh, data + off, sizeof sh);
            sections.push_back(sh);
        }
        // The full symbol table names static functions too; stripped libraries keep only the dynamic one.
        for (std::uint32_t wanted : {static_cast<std::uint32_t>(SHT_SYMTAB), static_cast<std::uint32_t>(SHT_DYNSYM)}) {
            for (const Elf64_Shdr& sh : sections) {
                if (sh.sh_type != wanted || sh.sh_link >= sections.size())
                    continue;
                const Elf64_Shdr& strtab = sections[sh.sh_link];
                if (!inFile(sh.sh_offset, sh.sh_size) || !inFile(strtab.sh_offset, strtab.sh_size))
                    continue;
                const std::uint64_t count = sh.sh_size / sizeof(Elf64_Sym);
                for (std::uint64_t k = 0; k < count; ++k) {
                    Elf64_Sym sym;
                    std::memcpy(&sym, data + sh.sh_offset + k * sizeof(Elf64_Sym), sizeof sym);
                    const int type = ELF64_ST_TYPE(sym.st_info);
                    // Keeps only functions defined in this file; undefined entries are imports
                    // whose code lives in another module.
                    if ((type != STT_FUNC && type != STT_GNU_IFUNC) || sym.st_value == 0 ||
                        sym.st_shndx == SHN_UNDEF || sym.st_name >= strtab.sh_size)
                        continue;
                    const char* name = reinterpret_cast<const char*>(data + strtab.sh_offset + sym.st_name);
                    // Bounds the name by the end of the string table, so a name without a
                    // terminator cannot run past it.
                    const size_t maxLen = strtab.sh_size - sym.st_name;
                    symbols.push_back({sym.st_value, sym.st_size, std::string(name, strnlen(name, maxLen))});
                }
            }
            // The dynamic table is consulted only when the full one gave nothing, which avoids
            // listing its functions twice.
            if (!symbols.empty())
                break;
        }
        // symbolAt() does a binary search and relies on this order.
        std::sort(symbols.begin(), symbols.end(),
                  [](const Symbol& a, const Symbol& b) { return a.value < b.value; });
    }

    // Walks a sequence of ELF notes, each a header, a name and a descriptor, and appends the GNU
    // build id as hex digits. It works on plain memory, so load() uses it on a mapped file and
    // loadedModuleBuildIds() on a live segment. As it appends, buildId must be empty beforehand.
    void readBuildId(const uchar* notes, std::uint64_t length)
    {
        std::uint64_t pos = 0;
        // Name and descriptor are padded to a multiple of four: 5 becomes 8, while 4 stays 4.
        auto align4 = [](std::uint64_t v) { return (v + 3) & ~std::uint64_t(3); };
        while (pos + sizeof(Elf64_Nhdr) <= length) {
            Elf64_Nhdr nh;
            std::memcpy(&nh, notes + pos, sizeof nh);
            const std::uint64_t nameAt = pos + sizeof nh;
            const std::uint64_t descAt = nameAt + align4(nh.n_namesz);
            if (descAt + nh.n_descsz > length)
                return;
            // The name size counts the terminating zero, and comparing four bytes checks that zero
            // as well.
            if (nh.n_type == NT_GNU_BUILD_ID && nh.n_namesz == 4 && std::memcmp(notes + nameAt, "GNU", 4) == 0) {
                static const char digits[] = "0123456789abcdef";
                for (std::uint32_t i = 0; i < nh.n_descsz; ++i) {
                    // High half first: the byte 0xa7 gives "a7".
                    buildId += digits[notes[descAt + i] >> 4];
                    buildId += digits[notes[descAt + i] & 0xf];
                }
                return;
            }
            pos = descAt + align4(nh.n_descsz);
        }
    }

    const Symbol* symbolAt(std::uint64_t fileAddress) const
    {
        // Finds the first symbol above the address, then steps back to the one at or below it.
        // With symbols at 0x1000 (size 0x20) and 0x1040, address 0x1010 yields the first, while
        // 0x1030 lies in the gap and yields null.
        auto it = std::upper_bound(symbols.begin(), symbols.end(), fileAddress,
                                   [](std::uint64_t a, const Symbol& s) { return a < s.value; });
        if (it == symbols.begin())
            return nullptr;
        --it;
        // Size 0 marks hand-written code: accept it only as the nearest symbol below.
        if (it->size != 0 && fileAddress >= it->value + it->size)
            return nullptr;
        return &*it;
    }
};

std::vector<MemoryMapping> parseMemoryMaps(std::string_view text)
{
    std::vector<MemoryMapping> result;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // `text` advances before the line is examined, so each `continue` below moves on to the
        // next line instead of looping on a malformed one.
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        // start-end perms offset dev inode path
        MemoryMapping m;
        const char* p = line.data();
        const char* e = line.data() + line.size();
        auto r = std::from_chars(p, e, m.start, 16);
        // The end check has to come before the dereference, as the line may stop right after the
        // number.
        if (r.ec != std::errc() || r.ptr == e || *r.ptr != '-')
            continue;
        r = std::from_chars(r.ptr + 1, e, m.end, 16);
        if (r.ec != std::errc())
            continue;
        std::string_view rest(r.ptr, static_cast<size_t>(e - r.ptr));
        // Takes the next space-separated field off `rest`; once nothing is left it returns empty
        // views.
        auto nextField = [&rest]() {
            const size_t begin = rest.find_first_not_of(' ');
            if (begin == std::string_view::npos) {
                rest = {};
                return std::string_view();
            }
            rest = rest.substr(begin);
            const size_t stop = rest.find(' ');
            std::string_view field = rest.substr(0, stop);
            rest = stop == std::string_view::npos ? std::string_view() : rest.substr(stop);
            return field;
        };
        nextField();  // perms
        const std::string_view offset = nextField();
        nextField();  // dev
        nextField();  // inode
        // Absolute paths only: "/usr/lib/...", or a Windows module's "C:\...".
        size_t pathAt = rest.find('/');
        // The match is at the colon, so the path starts one character earlier, at the drive
        // letter. The earlier candidate wins, so a ":\" inside a path that began with a slash does
        // not cut it.
        const size_t drive = rest.find(":\\");
        if (drive != std::string_view::npos && drive >= 1 && (pathAt == std::string_view::npos || drive - 1 < pathAt))
            pathAt = drive - 1;
        // Drops anonymous memory and entries such as [heap] or [stack], which have no file to
        // read.
        if (pathAt == std::string_view::npos)
            continue;
        std::from_chars(offset.data(), offset.data() + offset.size(), m.fileOffset, 16);
        m.path = std::string(rest.substr(pathAt));
        // Linux adds this suffix of 10 characters when the mapped file was unlinked, for instance
        // replaced by an update. Without it the path matches the keys of the recorded build ids
        // again.
        if (m.path.size() > 10 && m.path.compare(m.path.size() - 10, 10, " (deleted)") == 0)
            m.path.resize(m.path.size() - 10);
        result.push_back(std::move(m));
    }
    return result;
}

std::vector<std::uint64_t> captureStackAddresses(int skip)
{
    std::vector<std::uint64_t> result = platform::stackAddresses(skip + 1);  // +1: this function itself
    // Keeps the call above from becoming a tail call, which would take this frame out of the stack.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return result;
}

std::string currentMemoryMaps()
{
    return platform::moduleMap();
}

std::map<std::string, std::string> loadedModuleBuildIds()
{
    std::map<std::string, std::string> ids;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto& out = *static_cast<std::map<std::string, std::string>*>(data);
            // The dynamic linker gives the main program an empty name, so its path is resolved
            // through /proc/self/exe.
            const QString name = info->dlpi_name && info->dlpi_name[0]
                                     ? QString::fromLocal8Bit(info->dlpi_name)
                                     : QStringLiteral("/proc/self/exe");
            const std::string path = QFileInfo(name).canonicalFilePath().toStdString();
            // An entry with no file behind it, such as the kernel's vDSO, has no canonical path
            // and is left out.
            if (path.empty())
                return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_NOTE)
                    continue;
                // A throwaway Module, used only for its note parser.
                StackSymbolizer::Module module;
                // A segment's run-time address is the module's load offset plus its address in the
                // file.
                module.readBuildId(reinterpret_cast<const uchar*>(info->dlpi_addr + ph.p_vaddr), ph.p_memsz);
                if (!module.buildId.empty()) {
                    out[path] = module.buildId;
                    break;
                }
            }
            // Zero tells dl_iterate_phdr to go on with the next module.
            return 0;
        },
        &ids);
    return ids;
}

StackSymbolizer::StackSymbolizer(std::vector<MemoryMapping> mappings, std::string appExecutable,
                                 std::map<std::string, std::string> buildIds)
    : _mappings(std::move(mappings)), _appExecutable(std::move(appExecutable)), _buildIds(std::move(buildIds))
{
}

// Defined here because destroying the unique_ptr<Module> entries needs the complete Module type.
StackSymbolizer::~StackSymbolizer() = default;

// Returns the module mapped at the address, or null when no file mapping covers it. Modules are
// cached by path, so the several mappings of one library share one entry and its file is read
// once. The map keeps ownership.
StackSymbolizer::Module* StackSymbolizer::moduleFor(std::uint64_t address)
{
    const MemoryMapping* hit = nullptr;
    for (const MemoryMapping& m : _mappings) {
        if (address >= m.start && address < m.end) {
            hit = &m;
            break;
        }
    }
    if (!hit)
        return nullptr;
    auto& slot = _modules[hit->path];
    if (!slot) {
        slot = std::make_unique<Module>();
        slot->path = hit->path;
        slot->base = hit->start;
        // One file is usually mapped in several pieces; the module spans from the lowest start to
        // the highest end.
        for (const MemoryMapping& m : _mappings) {
            if (m.path == hit->path) {
                slot->base = std::min(slot->base, m.start);
                slot->end = std::max(slot->end, m.end);
            }
        }
        slot->load();
        const auto recorded = _buildIds.find(hit->path);
        // This also holds when the file could not be read: its id is then empty, differs from the
        // recorded one, and the recorded one is reported.
        if (recorded != _buildIds.end() && recorded->second != slot->buildId) {
            slot->symbols.clear();  // names from another build would be wrong names
            slot->buildId = recorded->second;
        }
    }
    return slot.get();
}

nlohmann::json StackSymbolizer::frames(const std::vector<std::uint64_t>& addresses, bool firstIsExact)
{
    nlohmann::json frames = nlohmann::json::array();
    for (size_t i = 0; i < addresses.size(); ++i) {
        const std::uint64_t address = addresses[i];
        nlohmann::json frame = {{"instruction_addr", hex(address)}};
        // An address outside the known files still gets a frame, holding just instruction_addr, so
        // the stack shows no hidden gap.
        if (Module* module = moduleFor(address)) {
            module->used = true;
            frame["package"] = module->path;
            frame["image_addr"] = hex(module->base);
            frame["in_app"] = module->path == _appExecutable;
            // A return address points past its call (past the function's end after a call that never
            // returns): look up the byte before it.
            const bool exact = i == 0 && firstIsExact;
            // Converts a run-time address to a file address. With base 0x7f0000000000 and
            // firstVaddr 0x400000, the return address 0x7f0000001240 becomes 0x40123f.
            const std::uint64_t lookup = (exact ? address : address - 1) - module->base + module->firstVaddr;
            if (const auto* symbol = module->symbolAt(lookup)) {
                frame["function"] = platform::typeName(symbol->name.c_str());
                // The reverse conversion, from the symbol's file address back to where it sat in
                // the process.
                frame["symbol_addr"] = hex(symbol->value - module->firstVaddr + module->base);
            }
        }
        frames.push_back(std::move(frame));
    }
    std::reverse(frames.begin(), frames.end());
    return frames;
}

nlohmann::json StackSymbolizer::debugMeta() const
{
    nlohmann::json images = nlohmann::json::array();
    for (const auto& [path, module] : _modules) {
        if (!module->used)
            continue;
        nlohmann::json image = {{"type", "elf"},
                                {"code_file", path},
                                {"image_addr", hex(module->base)},
                                {"image_size", module->end - module->base}};
        if (!module->buildId.empty()) {
            image["code_id"] = module->buildId;
            image["debug_id"] = debugIdFromBuildId(module->buildId);
        }
        images.push_back(std::move(image));
    }
    return {{"images", images}};
}

}  // namespace zelbo

/// @file
/// The RIR compiled model file: a 128-byte header with a directory of 14 sections, then the
/// sections one after the other. Integers are 32-bit little-endian.
#include "rir/rir_file.h"

#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/model/operator_table.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Twelve bytes of magic, four for the section count, then an offset and a length of four bytes
// each for 14 sections: 16 + 14 * 8 = 128. The first section starts right behind, so another
// section count moves everything after it.
constexpr int header_size = 128;
constexpr std::int32_t magic[3] = {3, 2, 2};

// The values are slots in the directory and part of the format: a section's offset is at byte 16 +
// 8 * value and its length four bytes later. SECTION_SYMBOLS, 13, has its pair at 120 and 124, the
// last eight bytes of the header. The order of the sections' bytes in the file is independent of
// these numbers.
enum SECTION : int {
    SECTION_EMPTY = 0,
    SECTION_EXPRESSIONS = 1,
    SECTION_SYSTEMS = 2,
    SECTION_ACTIONS = 3,
    SECTION_AUX = 4,
    SECTION_TYPES = 5,
    SECTION_OBJECTS = 6,
    SECTION_STEPS = 7,
    SECTION_INTERACTIONS = 8,
    SECTION_OCCURRENCES = 9,
    SECTION_GROUPS = 10,
    SECTION_GROUP_SETS = 11,
    SECTION_TARGETS = 12,
    SECTION_SYMBOLS = 13,
};

/// Operands a node stores: the first min(arity, 2).
int stored_operands(int code) {
    // The writer, the reader and the reference check all take the operand count from here. If one
    // of them counted differently, the reader would lose its place in the expression section,
    // where nodes have no length of their own.
    int arity = operator_row(code).arity;
    return arity < 2 ? arity : 2;
}

// Bits 5 to 7 hold the nature, bits 2 to 4 the domain plus one, bit 1 `variable` and bit 0
// `reinitialised`. The plus one lets a domain of -1 fit in an unsigned field, so domains from -1
// to 6 and natures from 0 to 7 survive the trip. Nature 2, domain 0, variable and not
// reinitialised gives 64 + 4 + 2 = 70.
std::uint8_t packed_attribute_byte(const PARSE_ATTRIBUTE& a) {
    return static_cast<std::uint8_t>(a.nature * 32 + (a.domain + 1) * 4 + (a.variable ? 2 : 0) +
                                     (a.reinitialised ? 1 : 0));
}

// ---------------------------------------------------------------------------------------------
// Writing

class WRITER {
public:
    std::vector<std::uint8_t> bytes;

    // Takes 64 bits so that sizes, symbols and signed fields all pass through one method; the low
    // 32 bits are kept. A value of -1 becomes four bytes of 255, which CURSOR::i32 turns back into
    // -1.
    void i32(std::int64_t value) {
        auto v = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void i16(int value) {
        auto v = static_cast<std::uint16_t>(value);
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void byte(int value) { bytes.push_back(static_cast<std::uint8_t>(value)); }
    // Shifting instead of copying memory gives the same bytes on a host of either byte order.
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void raw(const char* data, std::size_t size) { bytes.insert(bytes.end(), data, data + size); }
    // The count goes first, because CURSOR::numbers and CURSOR::symbols size their vector from it
    // before they read an item. An empty list is four zero bytes.
    template <typename LIST>
    void list(const LIST& items) {
        i32(static_cast<std::int64_t>(items.size()));
        for (auto item : items)
            i32(item);
    }
    // Overwrites bytes already written and never extends the vector, so `at + 3` must lie inside
    // it. The header is filled in this way once the sections' places are known.
    void patch_i32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
};

// An interaction or a transition stores only the numbers of its actions; what each action does is
// written once, by write_actions.
std::vector<std::uint32_t> action_numbers(const std::vector<PARSE_CONSEQUENT>& actions) {
    std::vector<std::uint32_t> numbers;
    numbers.reserve(actions.size());
    for (const PARSE_CONSEQUENT& a : actions)
        numbers.push_back(a.action);
    return numbers;
}

// Systems and equations share one section, systems first, and read_systems relies on that order.
// The fields of a record have no tags either, so a field added or moved here needs the same change
// in the reader, along with the minimum record size given to its count() call.
void write_systems(WRITER& w, const PARSE_PARAM& m) {
    w.i32(static_cast<std::int64_t>(m.systems.systems.size()));
    for (const PARSE_SYSTEM& s : m.systems.systems) {
        w.i32(s.name);
        w.i32(s.label);
        w.list(s.equations);
    }
    w.i32(static_cast<std::int64_t>(m.equations.size()));
    for (const PARSE_EQUATION& e : m.equations) {
        w.i32(e.name);
        w.i32(e.object);
        w.i32(e.label);
        w.i32(e.linear);
        w.i32(e.condition);
        w.i32(e.right_hand_side);
        w.i32(static_cast<std::int64_t>(e.terms.size()));
        for (const PARSE_TERM& t : e.terms) {
            w.i32(t.object_number);
            w.i32(t.attribute_number);
            w.i32(t.coefficient);
        }
    }
}

void write_types(WRITER& w, const PARSE_PARAM& m) {
    w.i32(static_cast<std::int64_t>(m.types.size()));
    for (const PARSE_TYPE& t : m.types) {
        w.i32(t.name);
        w.list(t.super_types);
    }
}

void write_objects(WRITER& w, const PARSE_PARAM& m) {
    w.i32(static_cast<std::int64_t>(m.objects.size()));
    for (const PARSE_OBJECT& o : m.objects) {
        w.i32(o.name);
        w.i32(o.type);
        w.i32(o.description);
        w.i32(static_cast<std::int64_t>(o.attributes.size()));
        for (const PARSE_ATTRIBUTE& a : o.attributes) {
            w.i32(a.name);
            w.i32(a.label);
            w.i32(a.value);
            // The packed byte has to come before the symbolic values: the reader learns from the
            // domain in it whether a list follows.
            w.byte(packed_attribute_byte(a));
            // Attributes of other domains get no list at all, not even a zero count, so their
            // record ends at the packed byte, 13 bytes long.
            if (a.domain == DOMAIN_SYMBOLIC)
                w.list(a.symbolic_values);
        }
        w.i32(static_cast<std::int64_t>(o.interfaces.size()));
        for (const PARSE_INTERFACE& itf : o.interfaces) {
            w.i32(itf.name);
            // Interfaces name their objects by symbol in the parsed model but by object number in
            // the file, so the engine need not look names up. The reference check accepts 0 in
            // this list, unlike in the lists of rules or actions.
            std::vector<RECORD_NUMBER> numbers;
            for (SYMBOL name : itf.objects)
                numbers.push_back(m.object_number(name));
            w.list(numbers);
        }
    }
}

void write_steps(WRITER& w, const PARSE_PARAM& m) {
    w.i32(static_cast<std::int64_t>(m.steps.size()));
    for (const PARSE_STEP& s : m.steps) {
        w.i32(s.condition);
        w.i32(s.turn_count);
        w.i32(s.label);
        // `names` holds symbols and `rules` holds interaction numbers. Both look the same in the
        // file, but the reader checks the first against the symbol pool and the second against the
        // interaction table.
        w.list(s.names);
        w.list(s.rules);
    }
}

void write_interactions(WRITER& w, const PARSE_PARAM& m) {
    w.i32(static_cast<std::int64_t>(m.interactions.size()));
    for (const PARSE_INTERACTION& r : m.interactions) {
        w.i32(r.name);
        w.i32(r.object);
        w.i32(r.label);
        w.i32(r.group_set);
        w.i32(r.condition);
        w.list(action_numbers(r.then_actions));
        w.list(action_numbers(r.else_actions));
    }
}

void write_occurrences(WRITER& w, const PARSE_PARAM& m) {
    w.i32(static_cast<std::int64_t>(m.occurrences.size()));
    for (const PARSE_OCCURRENCE& r : m.occurrences) {
        w.i32(r.name);
        w.i32(r.object);
        w.i32(r.label);
        w.i32(r.group_set);
        w.i32(r.condition);
        // The law is stored once for the whole occurrence, taken from its first transition, while
        // each transition keeps its own parameters. Without a transition there is no front() to
        // read, and 0 is stored.
        w.i32(r.transitions.empty() ? 0 : r.transitions.front().law);
        w.i32(static_cast<std::int64_t>(r.transitions.size()));
        for (const PARSE_TRANSITION& t : r.transitions) {
            w.i32(t.name);
            w.i32(t.label);
            w.i32(t.kind);
            w.list(t.law_parameters);
            w.list(action_numbers(t.inducing));
        }
    }
}

void write_actions(WRITER& w, const PARSE_PARAM& m) {
    w.i32(static_cast<std::int64_t>(m.actions.size()));
    for (const TLV_AFFECTATION& a : m.actions) {
        w.byte(a.kind);
        // Three zero bytes after the kind bring each action to 16 bytes: 1 + 3 + 3 * 4.
        // read_actions skips them and counts on that size.
        w.byte(0);
        w.byte(0);
        w.byte(0);
        w.i32(a.target_object);
        w.i32(a.target_attribute);
        w.i32(a.operand);
    }
}

void write_groups(WRITER& w, const PARSE_PARAM& m) {
    w.i32(static_cast<std::int64_t>(m.groups.groups.size()));
    for (const PARSE_GROUP& g : m.groups.groups) {
        w.i32(g.name);
        w.i32(g.label);
        // Membership is stored in both directions: here each group lists its sets, and
        // write_group_sets lists the groups of each set.
        w.list(g.group_sets);
    }
}

void write_group_sets(WRITER& w, const PARSE_PARAM& m) {
    w.i32(static_cast<std::int64_t>(m.group_sets.sets.size()));
    for (const PARSE_GROUP_SET& s : m.group_sets.sets)
        w.list(s.groups);
}

void write_expressions(WRITER& w, const PARSE_PARAM& m) {
    const PARSE_TLV_EXPR_TAB& nodes = m.expressions.compiled();
    w.i32(static_cast<std::int64_t>(nodes.size()));
    // Expression numbers start at 1 and 0 means no expression. The nodes are written in number
    // order without their number, so the order alone keeps every reference to them valid.
    for (EXPR_NUMBER n = 1; n <= nodes.size(); ++n) {
        const TLV_EXPR& node = nodes[n];
        w.i16(node.code);
        int count = stored_operands(node.code);
        const TLV_OPERAND* operands[2] = {&node.operand1, &node.operand2};
        // An operand takes nine bytes, one for the form and eight for the payload, whatever the
        // form. A node with no operand is therefore 2 bytes long, one with a single operand 11,
        // and one with two 20.
        for (int i = 0; i < count; ++i) {
            w.byte(static_cast<int>(operands[i]->form));
            // The payload is written as raw bits, which keeps a constant exact and spares a case
            // for each form.
            w.u64(operands[i]->payload.raw);
        }
    }
}

void write_symbols(WRITER& w, const PARSE_PARAM& m) {
    const std::vector<char>& pool = m.symbols.pool();
    // The pool's length is written even though the directory gives the section's length, because
    // the bucket count follows the characters and the reader must know where they stop.
    w.i32(static_cast<std::int64_t>(pool.size()));
    w.raw(pool.data(), pool.size());
    w.i32(SYMBOL_TAB::bucket_count);
}

// Reserves a zeroed header, appends the sections, and fills in each directory entry when the
// section's size is known. Sections absent from the table below, SECTION_AUX and SECTION_TARGETS,
// keep an offset and a length of 0, which read_rir_optional_sections takes as not present.
std::vector<std::uint8_t> serialise(const PARSE_PARAM& model) {
    WRITER w;
    w.bytes.assign(header_size, 0);
    for (int i = 0; i < 3; ++i)
        w.patch_i32(4 * i, static_cast<std::uint32_t>(magic[i]));
    w.patch_i32(12, RIR_DIRECTORY::section_count);
    using WRITE_SECTION = void (*)(WRITER&, const PARSE_PARAM&);
    // The order of the bytes in the file. SECTION_EMPTY gets offset 128 and length 0, so the
    // systems start at 128 too; with no system and no equation they take two zero counts, eight
    // bytes, and the types start at 136. Readers go by the directory and not by this order.
    const struct {
        SECTION section;
        WRITE_SECTION write;
    } order[] = {
        {SECTION_EMPTY, nullptr},
        {SECTION_SYSTEMS, write_systems},
        {SECTION_TYPES, write_types},
        {SECTION_OBJECTS, write_objects},
        {SECTION_STEPS, write_steps},
        {SECTION_INTERACTIONS, write_interactions},
        {SECTION_OCCURRENCES, write_occurrences},
        {SECTION_ACTIONS, write_actions},
        {SECTION_GROUPS, write_groups},
        {SECTION_GROUP_SETS, write_group_sets},
        {SECTION_EXPRESSIONS, write_expressions},
        {SECTION_SYMBOLS, write_symbols},
    };
    for (const auto& s : order) {
        std::size_t start = w.bytes.size();
        if (s.write != nullptr)
            s.write(w, model);
        w.patch_i32(16 + 8 * s.section, static_cast<std::uint32_t>(start));
        w.patch_i32(20 + 8 * s.section, static_cast<std::uint32_t>(w.bytes.size() - start));
    }
    // A member of a local is not moved implicitly on return, so without the move the whole file
    // image would be copied.
    return std::move(w.bytes);
}

/// Writes `bytes` to a new file beside `path`, then puts it in the place of `path`.
bool replace_file(const char* path, const std::vector<std::uint8_t>& bytes) {
    ERROR_REPORTER& reporter = process_reporter();
    platform::REPLACED_FILE file;
    if (!file.open(path, true))
        return !reporter.report(file.readOnly() ? "ALL_read_only_file" : "ALL_error_in_open_file",
                                platform::name_text(path).c_str());
    // A short write counts as a failure, and commit() is then not tried, so a partial image does
    // not take the place of `path`.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) == bytes.size();
    if (written && file.commit())
        return true;
    // Reached after a short write and after a failed commit() alike.
    file.abandon();
    reporter.report("ALL_error_in_create_file", platform::name_text(path).c_str());
    return false;
}

// ---------------------------------------------------------------------------------------------
// Reading

/// Reads one section from memory; every read is checked against the section's bytes, and a
/// failed read turns every later one into a failure too.
class CURSOR {
public:
    // Keeps a pointer into `bytes`, so the vector must outlive the cursor and must not be resized
    // while it is in use. `pool_size` is the bound for symbol() and has no effect on the other
    // reads.
    CURSOR(const std::vector<std::uint8_t>& bytes, std::size_t pool_size)
        : data_(bytes.data()), size_(bytes.size()), pool_size_(pool_size) {}

    bool ok() const { return ok_; }
    bool fail() { return ok_ = false; }
    // Cannot wrap below zero: take() moves the position only after checking that the bytes are
    // there.
    std::size_t left() const { return size_ - pos_; }

    // take() has already moved past the four bytes, hence the `pos_ - 4`. Bytes 44, 1, 0, 0 give
    // 44 + 256 = 300. After a failure the result is 0, so callers may store it and test ok()
    // later.
    std::int32_t i32() {
        std::uint32_t v = 0;
        if (take(4))
            for (int i = 0; i < 4; ++i)
                v |= static_cast<std::uint32_t>(data_[pos_ - 4 + i]) << (8 * i);
        return static_cast<std::int32_t>(v);
    }
    std::uint32_t u32() { return static_cast<std::uint32_t>(i32()); }
    int i16() {
        if (!take(2))
            return 0;
        // The sign is restored here: two bytes of 255 give -1. A caller that wants the unsigned
        // code casts back to 16 bits, which gives 65535 again.
        return static_cast<std::int16_t>(data_[pos_ - 2] | (data_[pos_ - 1] << 8));
    }
    int byte() { return take(1) ? data_[pos_ - 1] : 0; }
    std::uint64_t u64() {
        std::uint64_t v = 0;
        if (take(8))
            for (int i = 0; i < 8; ++i)
                v |= static_cast<std::uint64_t>(data_[pos_ - 8 + i]) << (8 * i);
        return v;
    }
    double f64() {
        std::uint64_t bits = u64();
        double d;
        // Copies the bit pattern, so the value is exactly the one stored; a cast from the integer
        // would convert the number instead.
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    /// A symbol must lie inside the pool read first.
    SYMBOL symbol() {
        std::uint32_t s = u32();
        if (s > pool_size_)
            fail();
        // After a failure the caller gets 0 and never the number that was refused.
        return ok_ ? s : 0;
    }
    // Returns a view into the section, not a copy: it lasts as long as the section's buffer, and
    // it is null when the bytes are not there.
    const std::uint8_t* bytes(std::size_t n) { return take(n) ? data_ + pos_ - n : nullptr; }

    /// A count of items of at least `item_size` bytes each; refused when the section cannot
    /// hold them, so a corrupt count never causes a large allocation.
    std::size_t count(std::size_t item_size) {
        std::int32_t n = i32();
        // What is left is measured after the count itself was read. Dividing avoids a product that
        // could overflow: with 100 bytes left and items of 12, 100 / 12 = 8, so a count of 8
        // passes and 9 fails. A failure returns 0, so the caller's resize and loop do nothing.
        if (n < 0 || (item_size > 0 && static_cast<std::size_t>(n) > left() / item_size))
            fail();
        return ok_ ? static_cast<std::size_t>(n) : 0;
    }
    std::vector<std::uint32_t> numbers() {
        std::vector<std::uint32_t> list(count(4));
        for (std::uint32_t& v : list)
            v = u32();
        return list;
    }
    std::vector<SYMBOL> symbols() {
        std::vector<SYMBOL> list(count(4));
        for (SYMBOL& v : list)
            v = symbol();
        return list;
    }

private:
    // The one place where the position moves. Comparing `n` with what is left, and not `pos_ + n`
    // with the size, keeps a huge `n` from wrapping around. A failed take leaves the position
    // where it was.
    bool take(std::size_t n) {
        if (!ok_ || n > left())
            return ok_ = false;
        pos_ += n;
        return true;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::size_t pool_size_;
    bool ok_ = true;
};

bool read_section(BINFILE& file, const RIR_DIRECTORY& directory, int section, long file_size,
                  std::vector<std::uint8_t>& bytes) {
    // Added in 64 bits: in 32 bits an offset of 0xFFFFFFF0 and a length of 0x20 would wrap to 0x10
    // and seem to lie inside the file.
    std::uint64_t end =
        static_cast<std::uint64_t>(directory.offset[section]) + directory.length[section];
    if (end > static_cast<std::uint64_t>(file_size))
        return false;
    // The resize comes after the bounds test, so a length larger than the file is refused before
    // memory is asked for.
    bytes.resize(directory.length[section]);
    // An empty section succeeds without a read, since there is no buffer to read into.
    return file.seek(static_cast<long>(directory.offset[section])) &&
           (bytes.empty() || file.read(bytes.data(), bytes.size()));
}

void read_symbols(CURSOR& c, RIR_MODEL& m) {
    std::size_t length = c.count(1);
    const std::uint8_t* pool = c.bytes(length);
    m.bucket_count = c.i32();
    // When the characters were not all there, `pool` is null; testing ok() first keeps it from
    // load_pool. A pool that load_pool refuses fails the section like a short read.
    if (!c.ok() || !m.symbols.load_pool(reinterpret_cast<const char*>(pool), length))
        c.fail();
}

void read_expressions(CURSOR& c, RIR_MODEL& m) {
    std::size_t count = c.count(2);
    m.expressions.clear();
    // The count is bounded by the bytes left (two at least a node): room for it at once
    // rather than a table grown by doubling.
    m.expressions.reserve(count);
    // The loop stops at the first failed read instead of adding empty nodes up to the count.
    for (std::size_t i = 0; i < count && c.ok(); ++i) {
        TLV_EXPR node;
        node.code = static_cast<std::uint16_t>(c.i16());
        if (!is_typed_code(node.code))
            c.fail();
        TLV_OPERAND* operands[2] = {&node.operand1, &node.operand2};
        for (int k = 0; k < stored_operands(node.code); ++k) {
            // The form may be any byte value at this point. check_expressions refuses the unknown
            // ones, and it also checks the references, which may point to nodes or objects not
            // read yet.
            operands[k]->form = static_cast<OperandForm>(c.byte());
            operands[k]->payload.raw = c.u64();
        }
        m.expressions.add(node);
    }
}

void read_actions(CURSOR& c, RIR_MODEL& m) {
    m.actions.resize(c.count(16));
    for (TLV_AFFECTATION& a : m.actions) {
        a.kind = static_cast<ACTION_KIND>(c.byte());
        // Steps over the padding that write_actions puts after the kind; its content is not looked
        // at.
        c.bytes(3);
        a.target_object = c.u32();
        a.target_attribute = c.u32();
        a.operand = c.u32();
    }
}

void read_objects(CURSOR& c, RIR_MODEL& m) {
    m.objects_changed();
    // 20 bytes are the least an object takes: three symbols and the counts of its attributes and
    // interfaces. The 13 for an attribute and the 8 for an interface are found the same way, with
    // empty lists.
    m.objects.resize(c.count(20));
    for (RIR_OBJECT& o : m.objects) {
        o.name = c.symbol();
        o.type = c.symbol();
        o.description = c.symbol();
        o.attributes.resize(c.count(13));
        for (RIR_ATTRIBUTE& a : o.attributes) {
            a.name = c.symbol();
            a.label = c.symbol();
            a.value = c.u32();
            // Undoes packed_attribute_byte. For 70, bit 0 is 0 and bit 1 is 1, (70 >> 2) & 7 is 1
            // and gives domain 0, and 70 >> 5 gives nature 2. Every byte unpacks to something, so
            // unknown domains and natures are left for REFERENCE_CHECK to refuse.
            int packed = c.byte();
            a.reinitialised = packed & 1;
            a.variable = (packed >> 1) & 1;
            a.domain = ((packed >> 2) & 7) - 1;
            a.nature = static_cast<std::uint8_t>(packed >> 5);
            if (a.domain == DOMAIN_SYMBOLIC)
                a.symbolic_values = c.symbols();
        }
        o.interfaces.resize(c.count(8));
        for (RIR_INTERFACE& itf : o.interfaces) {
            itf.name = c.symbol();
            itf.objects = c.numbers();
        }
        // Once a read has failed the rest would only be filled with zeros, so the remaining
        // objects are not visited.
        if (!c.ok())
            return;
    }
}

void read_group_sets(CURSOR& c, RIR_MODEL& m) {
    m.group_sets.resize(c.count(4));
    for (RIR_GROUP_SET& s : m.group_sets)
        s.groups = c.numbers();
}

/// Bytes of all the groups' membership arrays together: far more than the groups and group
/// sets of any model need. Each array has one byte per group set, so a file could otherwise
/// ask for the square of its own size.
constexpr std::uint64_t max_membership_bytes = std::uint64_t{1} << 26;

void read_groups(CURSOR& c, RIR_MODEL& m) {
    std::size_t count = c.count(12);
    // The group sets must have been read before, since their number is the length of each
    // membership array. The limit is 2^26 bytes: 8192 groups with 8192 sets reach it exactly and
    // pass, one group more fails. The product is taken in 64 bits and tested before anything is
    // allocated.
    if (static_cast<std::uint64_t>(count) * m.group_sets.size() > max_membership_bytes)
        c.fail();
    m.groups.resize(c.ok() ? count : 0);
    for (RIR_GROUP& g : m.groups) {
        g.name = c.symbol();
        g.label = c.symbol();
        // The list of set numbers becomes one flag per group set, so membership is tested by index
        // and not by a search.
        g.membership.assign(m.group_sets.size(), 0);
        for (std::uint32_t set : c.numbers()) {
            // Set numbers start at 1: set 3 raises membership[2]. The test must come before the
            // write, as 0 or a number past the end would index outside the array. A set listed
            // twice changes nothing.
            if (set == 0 || set > m.group_sets.size())
                c.fail();
            else
                g.membership[set - 1] = 1;
        }
        if (!c.ok())
            return;
    }
}

void read_interactions(CURSOR& c, RIR_MODEL& m) {
    // 28 bytes are seven integers: five fields and the counts of two action lists.
    m.interactions.resize(c.count(28));
    for (RIR_INTERACTION& r : m.interactions) {
        r.name = c.symbol();
        r.object = c.symbol();
        r.label = c.symbol();
        r.group_set = c.u32();
        r.condition = c.u32();
        r.then_actions = c.numbers();
        r.else_actions = c.numbers();
    }
}

void read_occurrences(CURSOR& c, RIR_MODEL& m) {
    m.occurrences.resize(c.count(28));
    for (RIR_OCCURRENCE& r : m.occurrences) {
        r.name = c.symbol();
        r.object = c.symbol();
        r.label = c.symbol();
        r.group_set = c.u32();
        r.condition = c.u32();
        r.law = c.i32();
        r.transitions.resize(c.count(20));
        // A transition takes at least 20 bytes: name, label, kind and the counts of its two lists.
        // Parameters are expression numbers and `inducing` holds action numbers; neither can be
        // checked against its table by the cursor, so REFERENCE_CHECK does it.
        for (RIR_TRANSITION& t : r.transitions) {
            t.name = c.symbol();
            t.label = c.symbol();
            t.kind = c.i32();
            t.law_parameters = c.numbers();
            t.inducing = c.numbers();
        }
        if (!c.ok())
            return;
    }
}

void read_systems(CURSOR& c, RIR_MODEL& m) {
    m.systems.resize(c.count(12));
    for (RIR_SYSTEM& s : m.systems) {
        s.name = c.symbol();
        s.label = c.symbol();
        s.equations = c.numbers();
    }
    // The equations follow the systems in the same section, so the cursor goes straight on. A
    // failure among the systems makes this count 0.
    m.equations.resize(c.count(28));
    for (RIR_EQUATION& e : m.equations) {
        e.name = c.symbol();
        e.object = c.symbol();
        e.label = c.symbol();
        e.linear = c.i32();
        e.condition = c.u32();
        e.right_hand_side = c.u32();
        e.terms.resize(c.count(12));
        for (RIR_TERM& t : e.terms) {
            t.object = c.u32();
            t.attribute = c.u32();
            t.coefficient = c.u32();
        }
        if (!c.ok())
            return;
    }
}

void read_steps(CURSOR& c, RIR_MODEL& m) {
    m.steps.resize(c.count(20));
    for (RIR_STEP& s : m.steps) {
        s.condition = c.u32();
        s.turn_count = c.i32();
        s.label = c.symbol();
        s.names = c.symbols();
        s.rules = c.numbers();
    }
}

/// Checks every reference between the tables, so that the engine can follow them without
/// checking again: a corrupt file fails here instead of misleading or crashing a simulation.
class REFERENCE_CHECK {
public:
    // Keeps a reference to the model, which must be completely read: tables refer to others that
    // are read later, as actions do to objects and systems.
    explicit REFERENCE_CHECK(const RIR_MODEL& m) : m_(m) {}

    // Each test has the form `ok_ = ok_ && ...`, so the first failure is final and the tests
    // behind it are no longer evaluated. The expressions go first; the other tables then only need
    // to show that the number of an expression is in range.
    bool run() {
        check_expressions();
        for (const TLV_AFFECTATION& a : m_.actions) {
            // The meaning of `operand` depends on the kind: an expression number for an
            // assignment, a system number for a solve. Any other kind is refused, since its
            // operand could not be checked.
            if (a.kind == ACTION_ASSIGNMENT)
                ok_ = ok_ && attribute(a.target_object, a.target_attribute) &&
                      expression(a.operand, false);
            else if (a.kind == ACTION_SOLVE_SYSTEM)
                ok_ = ok_ && in(a.operand, m_.systems.size(), false);
            else
                ok_ = false;
        }
        for (const RIR_OBJECT& o : m_.objects) {
            for (const RIR_ATTRIBUTE& a : o.attributes) {
                // The three bits of the packed byte can give domains from -1 to 6, and only these
                // four are accepted.
                bool known_domain = a.domain == DOMAIN_BOOLEEN || a.domain == DOMAIN_ENTIER ||
                                    a.domain == DOMAIN_REEL || a.domain == DOMAIN_SYMBOLIC;
                bool known_nature = a.nature == NATURE_CONSTANTE ||
                                    a.nature == NATURE_PARAMETRE_LOI || a.nature == NATURE_ATTRIBUT;
                // A value of 0 is accepted and means the attribute has no expression. Conditions,
                // group sets and right-hand sides may be 0 in the same way, while law parameters,
                // coefficients and action operands may not.
                ok_ = ok_ && known_domain && known_nature && expression(a.value, true);
            }
            for (const RIR_INTERFACE& itf : o.interfaces)
                for (RECORD_NUMBER n : itf.objects)
                    ok_ = ok_ && in(n, m_.objects.size(), true);
        }
        for (const RIR_STEP& s : m_.steps) {
            ok_ = ok_ && expression(s.condition, true);
            for (RECORD_NUMBER r : s.rules)
                ok_ = ok_ && in(r, m_.interactions.size(), false);
        }
        for (const RIR_INTERACTION& r : m_.interactions)
            ok_ = ok_ && in(r.group_set, m_.group_sets.size(), true) &&
                  expression(r.condition, true) && actions(r.then_actions) &&
                  actions(r.else_actions);
        for (const RIR_OCCURRENCE& r : m_.occurrences) {
            ok_ = ok_ && in(r.group_set, m_.group_sets.size(), true) &&
                  expression(r.condition, true) && r.law >= 0 && r.law <= 39;
            for (const RIR_TRANSITION& t : r.transitions) {
                ok_ = ok_ && t.kind >= TRANSITION_TRANSITION && t.kind <= TRANSITION_REPARATION &&
                      actions(t.inducing);
                for (EXPR_NUMBER p : t.law_parameters)
                    ok_ = ok_ && expression(p, false);
            }
        }
        for (const RIR_GROUP_SET& s : m_.group_sets)
            for (RECORD_NUMBER g : s.groups)
                ok_ = ok_ && in(g, m_.groups.size(), false);
        for (const RIR_SYSTEM& s : m_.systems)
            for (RECORD_NUMBER e : s.equations)
                ok_ = ok_ && in(e, m_.equations.size(), false);
        for (const RIR_EQUATION& e : m_.equations) {
            ok_ = ok_ && expression(e.condition, true) && expression(e.right_hand_side, true);
            for (const RIR_TERM& t : e.terms)
                ok_ = ok_ && attribute(t.object, t.attribute) && expression(t.coefficient, false);
        }
        return ok_;
    }

private:
    // Numbers start at 1: with a count of 5, numbers 1 to 5 pass and 6 fails, and 0 passes only
    // where the caller allows an absent reference.
    static bool in(std::uint32_t n, std::size_t count, bool zero_allowed) {
        return n == 0 ? zero_allowed : n <= count;
    }
    bool expression(EXPR_NUMBER n, bool zero_allowed) const {
        return in(n, m_.expressions.size(), zero_allowed);
    }
    // The object is tested first, because its number is used as an index to find how many
    // attributes it has.
    bool attribute(RECORD_NUMBER object, RECORD_NUMBER attribute) const {
        return in(object, m_.objects.size(), false) &&
               in(attribute, m_.objects[object - 1].attributes.size(), false);
    }
    bool actions(const std::vector<RECORD_NUMBER>& list) const {
        for (RECORD_NUMBER a : list)
            if (!in(a, m_.actions.size(), false))
                return false;
        return true;
    }

    /// Operand forms and references of every node; no node reachable from itself, and none
    /// the operand of two nodes. The evaluator and the printer follow node references as a
    /// tree, which the writer always gives: a shared node would be walked once per path to it,
    /// and a few dozen nodes sharing their operands would never be walked to the end.
    void check_expressions() {
        const TLV_EXPR_TAB& nodes = m_.expressions;
        std::size_t n = nodes.size();
        // Indexed by expression number, so it has one element more than there are nodes and
        // element 0 stays unused.
        std::vector<bool> has_parent(n + 1, false);
        for (EXPR_NUMBER e = 1; e <= n && ok_; ++e) {
            const TLV_EXPR& node = nodes[e];
            const TLV_OPERAND* operands[2] = {&node.operand1, &node.operand2};
            for (int k = 0; k < stored_operands(node.code); ++k) {
                const TLV_OPERAND& op = *operands[k];
                switch (op.form) {
                case OperandForm::Constant:
                case OperandForm::None:
                    break;
                case OperandForm::AttributeRef:
                    ok_ = ok_ &&
                          attribute(op.payload.attribute.object, op.payload.attribute.attribute);
                    break;
                case OperandForm::ExprNumber:
                    // The range test must come before has_parent is indexed. If nodes 5 and 6 both
                    // name node 3, the first marks it and the second fails; one node naming 3 in
                    // both operands fails too.
                    ok_ = ok_ && expression(op.payload.node, false) && !has_parent[op.payload.node];
                    if (ok_)
                        has_parent[op.payload.node] = true;
                    break;
                default:
                    ok_ = false;
                }
            }
        }
        // The walk below uses operands as indexes without testing them, so it may start only when
        // every reference is known to be in range.
        if (!ok_)
            return;
        // OPEN marks the nodes on the path from the root to the top of the stack. An operand that
        // leads to an OPEN node closes a loop, while a DONE node has been walked completely and is
        // not entered again.
        enum : std::uint8_t { NEW = 0, OPEN = 1, DONE = 2 };
        std::vector<std::uint8_t> state(n + 1, NEW);
        // Each entry holds a node and the index of its next operand. An explicit stack is used
        // because the depth can reach the number of nodes, which recursion would turn into as many
        // call frames.
        std::vector<std::pair<EXPR_NUMBER, int>> stack;
        // Every node is tried as a root, since a loop may have no entry from outside. Nodes 1 and
        // 2 that name each other have one parent each and pass the first loop; here 1 is opened,
        // then 2, whose operand 1 is still OPEN, and the check fails.
        for (EXPR_NUMBER root = 1; root <= n && ok_; ++root) {
            if (state[root] != NEW)
                continue;
            stack.push_back({root, 0});
            state[root] = OPEN;
            while (!stack.empty() && ok_) {
                // Both names refer into the top entry, so `next++` below is remembered when the
                // walk comes back to this node.
                auto& [e, next] = stack.back();
                const TLV_EXPR& node = nodes[e];
                const TLV_OPERAND* operands[2] = {&node.operand1, &node.operand2};
                if (next < stored_operands(node.code)) {
                    const TLV_OPERAND& op = *operands[next++];
                    if (op.form != OperandForm::ExprNumber)
                        continue;
                    EXPR_NUMBER child = op.payload.node;
                    if (state[child] == OPEN)
                        ok_ = false;
                    else if (state[child] == NEW) {
                        state[child] = OPEN;
                        // The push may move the stack's storage and leave `e` and `next` dangling;
                        // nothing after it in this turn of the loop uses them.
                        stack.push_back({child, 0});
                    }
                } else {
                    // Must come before the pop, because `e` refers to the entry being removed.
                    state[e] = DONE;
                    stack.pop_back();
                }
            }
        }
    }

    const RIR_MODEL& m_;
    bool ok_ = true;
};

} // namespace

// ---------------------------------------------------------------------------------------------

bool BINFILE::open(const char* path, const char* mode) {
    // An object opened a second time gives up its first stream here, which would otherwise stay
    // open with no one holding it.
    close();
    file_ = std::fopen(path, mode);
    return file_ != nullptr;
}

// Closing when nothing is open succeeds, so it may be called repeatedly. The handle is cleared
// even when fclose fails, because the stream may not be used again in either case. The result
// matters after writing: buffered bytes may reach the file only then.
bool BINFILE::close() {
    if (file_ == nullptr)
        return true;
    bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
}

bool BINFILE::seek(long offset) {
    return file_ != nullptr && std::fseek(file_, offset, SEEK_SET) == 0;
}

long BINFILE::tell() const {
    return file_ != nullptr ? std::ftell(file_) : -1;
}

long BINFILE::size() const {
    if (file_ == nullptr)
        return -1;
    // The position is saved and put back, so asking for the size does not disturb a read in
    // progress. -1 stands for no open file or a failed seek.
    long here = std::ftell(file_);
    if (std::fseek(file_, 0, SEEK_END) != 0)
        return -1;
    long end = std::ftell(file_);
    std::fseek(file_, here, SEEK_SET);
    return end;
}

// All the bytes or a failure: a file that ends early gives false, and the part of `data` already
// filled is not to be used.
bool BINFILE::read(void* data, std::size_t size) {
    return file_ != nullptr && std::fread(data, 1, size, file_) == size;
}

bool BINFILE::write(const void* data, std::size_t size) {
    return file_ != nullptr && std::fwrite(data, 1, size, file_) == size;
}

void rir_attribute_names(const std::vector<RIR_OBJECT>& objects, std::uint32_t object,
                         std::uint32_t attribute, SYMBOL& object_name, SYMBOL& attribute_name) {
    BASE_EXPR_TAB::object_attribute_names(&objects, object, attribute, object_name, attribute_name);
}

void RIR_EXPR_TAB::attribute_names(std::uint32_t object, std::uint32_t attribute,
                                   SYMBOL& object_name, SYMBOL& attribute_name) const {
    rir_attribute_names(objects_, object, attribute, object_name, attribute_name);
}

// Looks a name up in an index built on first need, and returns a number starting at 1, or 0 for an
// unknown name. The method is const but may rebuild the index.
RECORD_NUMBER RIR_MODEL::object_number(SYMBOL name) const {
    // The index's answer, unless an entry no longer names its object.
    auto indexed = [&](RECORD_NUMBER& number) {
        const auto it = object_index_.find(name);
        number = it == object_index_.end() ? 0 : it->second;
        return number == 0 || (number <= objects.size() && objects[number - 1].name == name);
    };
    RECORD_NUMBER number = 0;
    // The index is used only if the number of objects is the one it was built for and the entry
    // found still names its object; otherwise it is built anew from the objects as they are now.
    if (indexed_objects_ == objects.size() && indexed(number))
        return number;
    object_index_.clear();
    object_index_.reserve(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
        object_index_.emplace(objects[i].name, static_cast<RECORD_NUMBER>(i + 1));
    indexed_objects_ = objects.size();
    // Only `number` matters here: the index has just been built from the objects, so its answer
    // needs no second check.
    indexed(number);
    return number;
}

bool write_rir(const PARSE_PARAM& model, const char* path) {
    ERROR_REPORTER& reporter = process_reporter();
    if (model.symbols.pool_size() == 0)
        return !reporter.report("VER_error_empty_model");
    // serialise() returns no status of its own. An error reported while it runs shows as a change
    // in the total, and the existing file at `path` is then left as it was.
    int errors = reporter.total_error_count();
    std::vector<std::uint8_t> bytes = serialise(model);
    if (reporter.total_error_count() != errors)
        return false;
    return replace_file(path, bytes);
}

// Tells the format from the first 16 bytes alone: the three magic numbers and the section count.
// Fewer bytes give false and not an error, and the directory is not looked at.
bool is_rir_header(const void* bytes, std::size_t size) {
    if (size < 16)
        return false;
    const auto* b = static_cast<const unsigned char*>(bytes);
    const auto i32 = [b](std::size_t at) {
        // Each byte is widened to unsigned before the shift, since a byte of 128 or more shifted
        // by 24 would not fit in a signed int.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[at]) |
                                         static_cast<std::uint32_t>(b[at + 1]) << 8 |
                                         static_cast<std::uint32_t>(b[at + 2]) << 16 |
                                         static_cast<std::uint32_t>(b[at + 3]) << 24);
    };
    for (int i = 0; i < 3; ++i)
        if (i32(4 * static_cast<std::size_t>(i)) != magic[i])
            return false;
    return i32(12) == RIR_DIRECTORY::section_count;
}

bool read_rir(BINFILE& file, RIR_MODEL& model) {
    long file_size = file.size();
    // size() leaves the position where the caller had it, so the file is taken back to its start
    // before the header is read.
    if (file_size < header_size || !file.seek(12) || !file.seek(0))
        return false;
    std::vector<std::uint8_t> header(header_size);
    if (!file.read(header.data(), header.size()))
        return false;
    // The header contains no symbols, so a pool size of 0 is enough.
    CURSOR h(header, 0);
    for (std::int32_t expected : magic)
        if (h.i32() != expected)
            return false;
    if (h.i32() != RIR_DIRECTORY::section_count)
        return false;
    for (int i = 0; i < RIR_DIRECTORY::section_count; ++i) {
        // The directory is kept in the model, because read_rir_optional_sections needs it after
        // this call has returned.
        model.directory.offset[i] = h.u32();
        model.directory.length[i] = h.u32();
    }

    using READ_SECTION = void (*)(CURSOR&, RIR_MODEL&);
    // Symbols come first because each later cursor checks its symbols against the loaded pool, and
    // group sets come before groups, whose membership arrays they size. The remaining references
    // are checked at the end, so the other sections do not depend on their order. SECTION_TYPES is
    // not loaded.
    const struct {
        SECTION section;
        READ_SECTION read;
    } order[] = {
        {SECTION_SYMBOLS, read_symbols},           {SECTION_EXPRESSIONS, read_expressions},
        {SECTION_ACTIONS, read_actions},           {SECTION_OBJECTS, read_objects},
        {SECTION_GROUP_SETS, read_group_sets},     {SECTION_GROUPS, read_groups},
        {SECTION_INTERACTIONS, read_interactions}, {SECTION_OCCURRENCES, read_occurrences},
        {SECTION_SYSTEMS, read_systems},           {SECTION_STEPS, read_steps},
    };
    std::vector<std::uint8_t> bytes;
    for (const auto& s : order) {
        if (!read_section(file, model.directory, s.section, file_size, bytes))
            return false;
        // Built anew for each section, so that it starts at the section's first byte and takes the
        // pool size as it is after the symbols were read.
        CURSOR c(bytes, model.symbols.pool_size());
        s.read(c, model);
        if (!c.ok())
            return false;
    }
    // Possible only now that all the tables are there. When the result is false, here or above,
    // the model is partly filled and must not be used.
    return REFERENCE_CHECK(model).run();
}

bool read_rir(const char* path, RIR_MODEL& model) {
    BINFILE file;
    return file.open(path, "rb") && read_rir(file, model);
}

// Needs a model that read_rir has filled from the same file, for its directory and its symbol
// pool. A section of length 0 counts as absent and leaves the model's data for it unchanged; a
// section that is present but does not read completely gives false.
bool read_rir_optional_sections(BINFILE& file, RIR_MODEL& model) {
    long file_size = file.size();
    std::vector<std::uint8_t> bytes;
    if (model.directory.length[SECTION_AUX] != 0) {
        if (!read_section(file, model.directory, SECTION_AUX, file_size, bytes))
            return false;
        CURSOR c(bytes, model.symbols.pool_size());
        model.aux.values.resize(c.count(8));
        for (double& v : model.aux.values)
            v = c.f64();
        // 16 bytes are the least a record takes: its code and the counts of its three lists.
        model.aux.records.resize(c.count(16));
        for (RIR_AUX_RECORD& r : model.aux.records) {
            r.code = c.i32();
            r.first.resize(c.count(4));
            for (std::int32_t& v : r.first)
                v = c.i32();
            r.second.resize(c.count(4));
            for (std::int32_t& v : r.second)
                v = c.i32();
            r.values.resize(c.count(8));
            for (double& v : r.values)
                v = c.f64();
            // Leaves only the loop over the records; the test after it turns the failure into the
            // result.
            if (!c.ok())
                break;
        }
        if (!c.ok())
            return false;
    }
    if (model.directory.length[SECTION_TARGETS] != 0) {
        if (!read_section(file, model.directory, SECTION_TARGETS, file_size, bytes))
            return false;
        CURSOR c(bytes, model.symbols.pool_size());
        model.analysis_targets.resize(c.count(16));
        for (RIR_ANALYSIS_TARGET& t : model.analysis_targets)
            for (std::int32_t& w : t.words)
                w = c.i32();
        if (!c.ok())
            return false;
    }
    return true;
}

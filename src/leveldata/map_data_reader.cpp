/*
 * Fills a MapData from JSON text while the parser is still reading it, and turns the first problem
 * into one error. Value callbacks hand an Event to OnValue, which looks at the top frame of a
 * stack to decide where the value belongs. A container worth keeping opens a frame and Close
 * removes it, so the stack mirrors the nesting and also supplies the path for messages. A callback
 * returning false stops the parse. Read refuses an oversized text first, lets Finish look for
 * required members after a complete parse, and throws whatever error was stored.
 */
#include "leveldata/map_data_reader.h"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "leveldata/text_excerpt.h"

namespace cubefill {

namespace {

using json = nlohmann::json;

// Walks the text for the parser and keeps where it got to, so errors can say at which byte they are.
class TrackedChars {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // The parser copies its iterators, so the position is published through a pointer to one
    // variable that all copies share. That variable must outlive them.
    TrackedChars(const char* at, const char** cursor) : at_(at), cursor_(cursor) {}
    reference operator*() const { return *at_; }
    TrackedChars& operator++() {
        *cursor_ = ++at_;
        return *this;
    }
    TrackedChars operator++(int) {
        TrackedChars before = *this;
        // Goes through the prefix form so that the shared cursor moves as well.
        ++*this;
        return before;
    }
    bool operator==(const TrackedChars& other) const { return at_ == other.at_; }
    bool operator!=(const TrackedChars& other) const { return at_ != other.at_; }

  private:
    const char* at_;
    const char** cursor_;
};

// Where the parser is: one frame per open object or array.
enum class Where {
    // Stays at the bottom of the stack, so stack_.back() is valid even after the root object has
    // closed.
    Document,
    Root,
    MaterialNames,
    Table,
    Cuttings,
    WaveCuttings,
    Waves,
    Blocks,
    Block,
    Points,
    Point,
    // One Skip frame covers a whole ignored subtree, however deep. The stack therefore never
    // exceeds nine frames: Document, Root, WaveCuttings, Waves, Blocks, Block, Points, Point,
    // Skip.
    Skip
};

// One numbering for the keys of all three kinds of object. present_ is indexed by it and sized
// from Y, so Y has to remain the last entry.
enum class Member {
    Unknown,
    OrginPoint,
    Offset,
    Count,
    Width,
    Height,
    MaterialName,
    Table,
    AllblockData,
    UseBlockIndex,
    DefaultWaveCount,
    WaveDatas,
    Value,
    IsFixed,
    X,
    Y
};

struct MemberName {
    const char* name;
    Member member;
};

// Finish takes the names for its message from this table, so each entry of REQUIRED needs a row
// here; without one, its absence would go unreported.
constexpr MemberName ROOT_MEMBERS[] = {
    {"OrginPoint", Member::OrginPoint},
    {"Offset", Member::Offset},
    {"Count", Member::Count},
    {"Width", Member::Width},
    {"Height", Member::Height},
    {"MaterialName", Member::MaterialName},
    {"Table", Member::Table},
    {"AllblockData", Member::AllblockData},
    {"UseBlockIndex", Member::UseBlockIndex},
    {"DefaultWaveCount", Member::DefaultWaveCount},
    {"WaveDatas", Member::WaveDatas},
};
// Keys are compared exactly, letter case included: "value" is stored, while "Value" counts as
// unknown and is skipped.
constexpr MemberName BLOCK_MEMBERS[] = {{"value", Member::Value}, {"IsFixed", Member::IsFixed}};
constexpr MemberName POINT_MEMBERS[] = {{"X", Member::X}, {"Y", Member::Y}};

// Members the level model and the board cannot do without.
constexpr Member REQUIRED[] = {Member::OrginPoint, Member::Offset, Member::Width,
                               Member::Height,     Member::Table,  Member::AllblockData};

// target has lost its type, so where decides what it is cast back to, and the two must be set as a
// matching pair. The address stays valid because a list gets no new element while a frame for one
// of its elements is still open.
struct Frame {
    Where where;
    void* target = nullptr;           // the record or list this frame fills
    std::size_t index = 0;            // arrays: index of the element being read
    Member member = Member::Unknown;  // objects: member of the current key
    const char* key = nullptr;        // objects: name of the current key (nullptr when unknown)
    int skipDepth = 0;                // Skip: containers still open
};

// A scalar or the start of a container, as one event.
struct Event {
    enum Kind { Null, Boolean, Integer, Unsigned, Float, String, Object, Array } kind;
    bool boolean = false;
    int64_t integer = 0;
    uint64_t unsignedInteger = 0;
    double number = 0;
    // Points at a string owned by the parser, so an Event must be used up within its callback and
    // any text worth keeping is copied.
    const std::string* text = nullptr;  // String: the value; Float: the number as written

    const char* TypeName() const {
        switch (kind) {
            case Null:
                return "null";
            case Boolean:
                return "boolean";
            case Integer:
            case Unsigned:
            case Float:
                return "number";
            case String:
                return "string";
            case Object:
                return "object";
            case Array:
                return "array";
        }
        return "value";
    }
};

class Handler final : public nlohmann::json_sax<json> {
  public:
    Handler(MapData& data, std::string_view text) : data_(data), text_(text), cursor_(text.data()) {
        stack_.push_back({Where::Document});
    }

    const char** Cursor() { return &cursor_; }

    const std::string& Error() const { return error_; }

    bool null() override { return OnValue({Event::Null}); }
    bool boolean(bool v) override {
        Event e{Event::Boolean};
        e.boolean = v;
        return OnValue(e);
    }
    bool number_integer(number_integer_t v) override {
        Event e{Event::Integer};
        e.integer = v;
        return OnValue(e);
    }
    bool number_unsigned(number_unsigned_t v) override {
        Event e{Event::Unsigned};
        e.unsignedInteger = v;
        return OnValue(e);
    }
    bool number_float(number_float_t v, const string_t& s) override {
        Event e{Event::Float};
        e.number = v;
        e.text = &s;
        return OnValue(e);
    }
    bool string(string_t& v) override {
        Event e{Event::String};
        e.text = &v;
        return OnValue(e);
    }
    // JSON text has no binary values; the override is here because the SAX interface demands one.
    bool binary(binary_t&) override { return Fail(Here(), "must not be binary data"); }

    bool start_object(std::size_t) override { return OnValue({Event::Object}); }
    bool start_array(std::size_t) override { return OnValue({Event::Array}); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool key(string_t& name) override {
        Frame& f = stack_.back();
        switch (f.where) {
            case Where::Root:
                return SetKey(f, name, ROOT_MEMBERS);
            case Where::Block:
                return SetKey(f, name, BLOCK_MEMBERS);
            case Where::Point:
                return SetKey(f, name, POINT_MEMBERS);
            // Reached inside a skipped subtree. Its keys are dropped, which leaves the key of the
            // frame beneath untouched.
            default:
                return true;
        }
    }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) override {
        // The parser's message ends with the whole token it last read, which may be the rest of the file.
        std::string reason = e.what();
        if (const size_t lastRead = reason.find("; last read: "); lastRead != std::string::npos) {
            // Searched from the end, because the quoted token may itself contain "; expected " and
            // the parser's own clause comes last. For example, "A; last read: 'xyz'; expected ']'"
            // is cut down to "A; expected ']'".
            const size_t expected = reason.rfind("; expected ");
            reason = reason.substr(0, lastRead) +
                     (expected != std::string::npos && expected > lastRead ? reason.substr(expected) : "");
        }
        // The parser counts bytes from one and the message counts from zero, so position 5 is
        // reported as byte 4. Position 0 stays 0 instead of wrapping around.
        const size_t at = position > 0 ? position - 1 : 0;
        error_ = "MapData is not valid JSON at byte " + std::to_string(at) + ": " + reason +
                 "; the text there is " + ExcerptAround(text_, at);
        return false;
    }

    // Called once the whole text has been read.
    bool Finish() {
        // Looks at presence alone: an empty Table or a Width of 0 passes. The first absent member
        // in the order of REQUIRED is the one reported.
        for (Member m : REQUIRED) {
            if (!present_[static_cast<int>(m)]) {
                for (const MemberName& n : ROOT_MEMBERS) {
                    if (n.member == m) return Fail("MapData." + std::string(n.name), "is missing");
                }
            }
        }
        return true;
    }

  private:
    template <std::size_t N>
    static bool SetKey(Frame& f, const std::string& name, const MemberName (&members)[N]) {
        // Reset first, or the value of an unknown key would be stored in the member named by the
        // key before it.
        f.member = Member::Unknown;
        f.key = nullptr;
        for (const MemberName& m : members) {
            if (name == m.name) {
                f.member = m.member;
                // Taken from the static table and not from name, which belongs to the parser and
                // need not last until a path is built.
                f.key = m.name;
                break;
            }
        }
        return true;
    }

    // Path of the value the current event is about, e.g. "MapData.AllblockData[0][2].value[1].X". Each
    // frame above the document adds the key or index it is reading; skipped subtrees never report.
    std::string Here() const {
        std::string out = "MapData";
        // Starts above the Document frame, since the leading "MapData" already stands for it.
        for (std::size_t i = 1; i < stack_.size(); ++i) {
            const Frame& f = stack_[i];
            // For MapData.AllblockData[0][2].value[1].X the frames are Root with key AllblockData,
            // Cuttings at 0, Blocks at 2, Block with key value, Points at 1 and Point with key X.
            if (f.where == Where::Root || f.where == Where::Block || f.where == Where::Point) {
                if (f.key != nullptr) (out += ".") += f.key;
            } else {
                (out += '[') += std::to_string(f.index);
                out += ']';
            }
        }
        return out;
    }

    bool Fail(const std::string& path, const std::string& problem) {
        // The first message wins. The false result travels back through the callers to the parser,
        // which stops there.
        if (error_.empty()) error_ = path + " " + problem;
        return false;
    }
    // Byte offset of the parser in the text: just past the value being handled.
    size_t Offset() const { return static_cast<size_t>(cursor_ - text_.data()); }

    // Every list element counts against the map's budgets: a number of elements, and the memory they
    // take, which may not grow past twice the text (a real map's lists take about as much as its text).
    bool CountElement(size_t bytes) {
        // An empty list takes three bytes of text, as in "[],", but a whole vector object in
        // memory, so the bytes are tracked apart from the number of elements. Neither counter ever
        // goes down: a list cleared by a repeated key has still been charged.
        cost_ += bytes;
        // Counted before the comparison, so exactly kMaxElements elements are accepted and the
        // next one is refused.
        if (++elements_ > MapDataReader::kMaxElements) {
            return Fail(Here(), "is past the limit of " + std::to_string(MapDataReader::kMaxElements) +
                                    " list elements in a map (at byte " + std::to_string(Offset()) + ")");
        }
        if (cost_ > costLimit_) {
            return Fail(Here(), "is past what a map of " + std::to_string(text_.size()) +
                                    " bytes may hold: its lists would take more than " +
                                    std::to_string(costLimit_) + " bytes (at byte " +
                                    std::to_string(Offset()) + ")");
        }
        return true;
    }
    bool WrongType(const char* expected, const Event& e) {
        return Fail(Here(), std::string("must be ") + expected + ", got " + e.TypeName());
    }

    bool Push(Where where, void* target) {
        stack_.push_back({where, target});
        return true;
    }

    // The element after a scalar, or after a container once it closes.
    void Advance() {
        Frame& f = stack_.back();
        // Object frames are located by key and keep no index. Elsewhere the index moves on only
        // when an element is finished, so an error inside an element still shows that element's
        // own index.
        if (f.where != Where::Root && f.where != Where::Block && f.where != Where::Point) ++f.index;
    }

    bool Close() {
        Frame& f = stack_.back();
        // With an unknown key holding {"b": [1]}, the object opens the frame at depth 1 and the
        // array raises it to 2. The closing bracket brings it back to 1 and returns here; the
        // closing brace reaches 0 and removes the frame.
        if (f.where == Where::Skip && --f.skipDepth > 0) return true;
        stack_.pop_back();
        // The parent is on top again, and the container that just closed was its current element.
        // f is dangling after the pop, so Advance fetches the top frame anew.
        Advance();
        return true;
    }

    bool ReadInt(const Event& e, int& out) {
        constexpr int64_t lo = std::numeric_limits<int>::min();
        constexpr int64_t hi = std::numeric_limits<int>::max();
        switch (e.kind) {
            case Event::Integer:
                if (e.integer < lo || e.integer > hi)
                    return Fail(Here(), "is out of the int range: " + std::to_string(e.integer));
                out = static_cast<int>(e.integer);
                return true;
            case Event::Unsigned:
                // An unsigned value cannot be below the range, so one test is enough: 2147483647
                // passes and 2147483648 is refused.
                if (e.unsignedInteger > static_cast<uint64_t>(hi))
                    return Fail(Here(), "is out of the int range: " + std::to_string(e.unsignedInteger));
                out = static_cast<int>(e.unsignedInteger);
                return true;
            case Event::Float:
                // An integral value written as 3.0 or 1e2 is accepted. The range test comes first:
                // converting an out-of-range double to int is undefined.
                if (!std::isfinite(e.number) || e.number != std::trunc(e.number) || e.number < lo ||
                    e.number > hi)
                    return Fail(Here(), "must be an integer, got " + Shortened(*e.text) + " at byte " +
                                            std::to_string(Offset()));
                out = static_cast<int>(e.number);
                return true;
            default:
                // Null ends up here as well, which makes it an error inside Table. IntMember deals
                // with null before it calls this method.
                return WrongType("an integer", e);
        }
    }

    // A member of the map record itself.
    bool RootValue(Frame& f, const Event& e) {
        const bool isNull = e.kind == Event::Null;
        // Written at each occurrence of a key, so the last one decides: a Width of 5 followed by a
        // null Width counts as missing. Unknown keys write to slot 0, which Finish does not
        // consult.
        present_[static_cast<int>(f.member)] = !isNull;
        switch (f.member) {
            case Member::OrginPoint:
                return StringMember(e, data_.OrginPoint);
            case Member::Offset:
                return StringMember(e, data_.Offset);
            case Member::Count:
                return IntMember(e, data_.Count, 0);
            case Member::Width:
                return IntMember(e, data_.Width, 0);
            case Member::Height:
                return IntMember(e, data_.Height, 0);
            case Member::UseBlockIndex:
                return IntMember(e, data_.UseBlockIndex, 0);
            case Member::DefaultWaveCount:
                return IntMember(e, data_.DefaultWaveCount, 3);
            case Member::MaterialName:
                return ListMember(e, data_.MaterialName, Where::MaterialNames);
            case Member::Table:
                return ListMember(e, data_.Table, Where::Table);
            case Member::AllblockData:
                return ListMember(e, data_.AllblockData, Where::Cuttings);
            case Member::WaveDatas:
                return ListMember(e, data_.WaveDatas, Where::WaveCuttings);
            default:
                return Ignore(e);
        }
    }

    bool StringMember(const Event& e, std::string& out) {
        if (e.kind == Event::Null) {
            out.clear();
            return true;
        }
        if (e.kind != Event::String) return WrongType("a string", e);
        out = *e.text;
        return true;
    }

    bool IntMember(const Event& e, int& out, int fallback) {
        if (e.kind == Event::Null) {
            // Stored even though null counts as missing, because an earlier occurrence of the same
            // key may have left another value behind.
            out = fallback;
            return true;
        }
        return ReadInt(e, out);
    }

    template <typename List>
    bool ListMember(const Event& e, List& out, Where where) {
        out.clear();  // a repeated key replaces the earlier list
        if (e.kind == Event::Null) return true;
        if (e.kind != Event::Array) return WrongType("an array", e);
        // The new frame keeps the address of out, so the list itself must not move until its array
        // closes.
        return Push(where, &out);
    }

    bool Ignore(const Event& e) {
        // A scalar is finished at once and can simply be dropped. A container needs its own frame,
        // or its contents and its closing bracket would be taken for the parent's.
        if (e.kind == Event::Object || e.kind == Event::Array) {
            stack_.push_back({Where::Skip});
            stack_.back().skipDepth = 1;
        }
        return true;
    }

    bool BlockValue(Frame& f, const Event& e) {
        Block& block = *static_cast<Block*>(f.target);
        switch (f.member) {
            case Member::Value:
                return ListMember(e, block.value, Where::Points);
            case Member::IsFixed:
                if (e.kind == Event::Null) {
                    block.IsFixed = true;
                    return true;
                }
                if (e.kind != Event::Boolean) return WrongType("true or false", e);
                block.IsFixed = e.boolean;
                return true;
            default:
                return Ignore(e);
        }
    }

    bool PointValue(Frame& f, const Event& e) {
        Point& p = *static_cast<Point*>(f.target);
        // Read into a local because Point is changed through setters and offers no reference to
        // its fields. A null coordinate becomes 0.
        int v = 0;
        switch (f.member) {
            case Member::X:
                if (!IntMember(e, v, 0)) return false;
                p.SetX(v);
                return true;
            case Member::Y:
                if (!IntMember(e, v, 0)) return false;
                p.SetY(v);
                return true;
            default:
                return Ignore(e);
        }
    }

    // An element of one of the lists; containers open a frame, scalars are stored and advance.
    template <typename T>
    bool NewList(Frame& f, const Event& e, Where where) {
        if (e.kind != Event::Array) return WrongType("an array", e);
        // Charged before the element is created, so a refused element is never added to the list.
        if (!CountElement(sizeof(T))) return false;
        auto& list = *static_cast<std::vector<T>*>(f.target);
        // The element just added becomes the target of the new frame. f must not be used after
        // Push, which may move the stack's storage.
        return Push(where, &list.emplace_back());
    }
    template <typename T>
    bool NewObject(Frame& f, const Event& e, Where where) {
        if (e.kind != Event::Object) return WrongType("an object", e);
        if (!CountElement(sizeof(T))) return false;
        auto& list = *static_cast<std::vector<T>*>(f.target);
        return Push(where, &list.emplace_back());
    }

    bool OnValue(const Event& e) {
        Frame& f = stack_.back();
        // A scalar is complete right away, a container only when Close runs. Each calls Advance at
        // that moment, so an element moves the index exactly once.
        const bool scalar = e.kind != Event::Object && e.kind != Event::Array;
        bool ok = true;
        switch (f.where) {
            case Where::Document:
                if (e.kind != Event::Object) return WrongType("an object", e);
                return Push(Where::Root, &data_);
            case Where::Skip:
                if (!scalar) ++f.skipDepth;
                return true;
            case Where::Root:
                ok = RootValue(f, e);
                break;
            case Where::Block:
                ok = BlockValue(f, e);
                break;
            case Where::Point:
                ok = PointValue(f, e);
                break;
            case Where::MaterialNames:
                if (e.kind != Event::String) return WrongType("a string", e);
                // Charged for its characters on top of the string object, so a few very long names
                // use up the budget just as many short ones do.
                if (!CountElement(sizeof(std::string) + e.text->size())) return false;
                static_cast<std::vector<std::string>*>(f.target)->push_back(*e.text);
                break;
            case Where::Table: {
                int v = 0;
                // The value is checked before it is charged, so an element of the wrong type is
                // reported as such even when the budget is used up.
                if (!ReadInt(e, v) || !CountElement(sizeof(int))) return false;
                static_cast<std::vector<int>*>(f.target)->push_back(v);
                break;
            }
            case Where::Cuttings:
                return NewList<std::vector<Block>>(f, e, Where::Blocks);
            // One level deeper than Cuttings: each element is itself a list of block lists. Waves
            // then has the same shape as Cuttings, and both lead on to Blocks.
            case Where::WaveCuttings:
                return NewList<std::vector<std::vector<Block>>>(f, e, Where::Waves);
            case Where::Waves:
                return NewList<std::vector<Block>>(f, e, Where::Blocks);
            case Where::Blocks:
                return NewObject<Block>(f, e, Where::Block);
            case Where::Points:
                return NewObject<Point>(f, e, Where::Point);
        }
        if (ok && scalar) Advance();
        return ok;
    }

    MapData& data_;
    std::string_view text_;
    const char* cursor_;
    size_t elements_ = 0;
    size_t cost_ = 0;
    // Computed from text_, which must therefore be declared, and so initialised, before it. A text
    // of 1,000 bytes may fill lists of up to 2,000 + 65,536 = 67,536 bytes; the fixed part leaves
    // room for short texts.
    size_t costLimit_ = 2 * text_.size() + (64u << 10);
    std::vector<Frame> stack_;
    bool present_[static_cast<int>(Member::Y) + 1] = {};
    std::string error_;
};

}  // namespace

MapData MapDataReader::Read(std::string_view text) {
    if (text.size() > kMaxBytes) {
        throw MapDataError("MapData is " + std::to_string(text.size()) + " bytes, more than the " +
                           std::to_string(kMaxBytes) + " bytes a map may have; it begins " + Excerpt(text));
    }
    MapData data;
    // The handler writes straight into data, so a failed parse leaves it partly filled. It is then
    // discarded by the throw and never reaches the caller.
    Handler handler(data, text);
    bool ok = false;
    try {
        const TrackedChars begin(text.data(), handler.Cursor());
        const TrackedChars end(text.data() + text.size(), handler.Cursor());
        // The short circuit keeps Finish from judging a parse that stopped midway. Text left over
        // after the root object also makes sax_parse fail.
        ok = json::sax_parse(begin, end, &handler) && handler.Finish();
    } catch (const json::exception& e) {
        // Not expected from the SAX reader, which reports through parse_error; keep the message short.
        throw MapDataError("MapData could not be read: " + Excerpt(e.what()));
    }
    if (!ok) throw MapDataError(handler.Error().empty() ? "MapData could not be read" : handler.Error());
    return data;
}

}  // namespace cubefill

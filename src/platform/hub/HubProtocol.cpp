/*
 * Reads and writes the records of the JSON hub protocol: incoming text becomes a HubMessage or a
 * handshake structure, and outgoing messages are appended to a string as JSON with the record
 * separator at the end. A message is read in two passes: simdjson's DOM validates the record and
 * supplies the typed fields, then a walk over the same parser's token offsets cuts out the exact
 * text of arguments, result or item. The second pass must therefore run before that parser reads
 * anything else. MessageParser owns its parser state, while the free reading functions share one
 * per thread. Each write function wraps the append function of the same message.
 */
#include "platform/hub/HubProtocol.h"

#include <simdjson.h>

#include <cstring>

namespace pavonex::hub {

namespace {

using namespace simdjson;

// Input copied into storage with the read-ahead padding simdjson needs; grown, never shrunk.
class PaddedBuffer
{
public:
    // Copies text in and returns a pointer that holds until the next load, which overwrites the
    // bytes and may move the storage. Capacity at least doubles when it grows, so a run of slowly
    // lengthening records does not reallocate each time.
    const char *load(std::string_view text)
    {
        const std::size_t needed = text.size() + SIMDJSON_PADDING;
        if (needed > m_capacity) {
            m_capacity = std::max(needed, m_capacity * 2);
            m_data = std::make_unique<char[]>(m_capacity);
        }
        std::memcpy(m_data.get(), text.data(), text.size());
        // Only the padding is cleared: simdjson may read past the end of the text, and these bytes
        // may still hold part of an earlier, longer record.
        std::memset(m_data.get() + text.size(), 0, SIMDJSON_PADDING);
        return m_data.get();
    }
    const char *data() const { return m_data.get(); }
    std::size_t capacity() const { return m_capacity; }

private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity = 0;
};

// The working state of one reader, reused from record to record. The elements in argumentValues
// point into the document held by dom, so they go stale as soon as dom parses again.
struct Scratch
{
    dom::parser dom;
    PaddedBuffer buffer;
    std::vector<dom::element> argumentValues; // of the last invocation read

    // Parses and fully validates text; the returned element lives until the next call.
    error_code parseDom(std::string_view text, dom::element &root)
    {
        const char *data = buffer.load(text);
        // The false tells simdjson not to make a padded copy of its own, which is allowed only
        // because load has already added the padding.
        return dom.parse(data, text.size(), false).get(root);
    }
};

// One Scratch per thread, so the free functions need no lock. They all share it, so an element
// obtained from one call must be used up before another of them runs on the same thread.
Scratch &threadScratch()
{
    thread_local Scratch scratch;
    return scratch;
}

std::string invalidJson(error_code code)
{
    return std::string("Invalid JSON: ") + error_message(code);
}

std::string missing(std::string_view name)
{
    return "Missing required property '" + std::string(name) + "'.";
}

std::string wrongType(std::string_view name, std::string_view type)
{
    return "Expected '" + std::string(name) + "' to be of type " + std::string(type) + ".";
}

// The first property of that name, as the object readers below see it.
bool findField(dom::object object, std::string_view name, dom::element &value)
{
    // The DOM compares names after decoding escapes and takes the first match when a name is
    // repeated. extractRaw has to choose the same property, or the typed values and the raw text
    // would come from different places.
    return object.at_key(name).get(value) == SUCCESS;
}

// Optional string property: absent and null both give no value.
bool readOptionalString(dom::object object, std::string_view name, std::optional<std::string> &out,
                        std::string &error)
{
    // Cleared first, so a value from an earlier record cannot survive when the property is absent
    // or has the wrong type.
    out.reset();
    dom::element value;
    if (!findField(object, name, value) || value.is_null())
        return true;
    std::string_view text;
    if (value.get_string().get(text) != SUCCESS) {
        error = wrongType(name, "string");
        return false;
    }
    out.emplace(text);
    return true;
}

// Unlike the optional reader, null is an error here: it is found but is not a string, so it is
// reported as a wrong type and not as missing. An empty string is accepted.
bool readRequiredString(dom::object object, std::string_view name, std::string &out, std::string &error)
{
    dom::element value;
    if (!findField(object, name, value)) {
        error = missing(name);
        return false;
    }
    std::string_view text;
    if (value.get_string().get(text) != SUCCESS) {
        error = wrongType(name, "string");
        return false;
    }
    out.assign(text);
    return true;
}

bool readRequiredInteger(dom::object object, std::string_view name, std::int64_t &out, std::string &error)
{
    dom::element value;
    if (!findField(object, name, value)) {
        error = missing(name);
        return false;
    }
    // No conversion from floating point takes place: 1 is accepted, but 1.0 is a double to
    // simdjson and fails, as does a number beyond the signed 64-bit range.
    if (value.get_int64().get(out) != SUCCESS) {
        error = wrongType(name, "integer");
        return false;
    }
    return true;
}

// Builds on the optional reader, which treats null as no value, so a null invocationId is reported
// as missing. Any string will do, as the id is not required to be a number.
bool readRequiredId(dom::object object, std::optional<std::string> &out, std::string &error)
{
    if (!readOptionalString(object, "invocationId", out, error))
        return false;
    if (!out) {
        error = missing("invocationId");
        return false;
    }
    return true;
}

// Absent and null both leave an empty list. On failure out may already hold the ids that came
// before the bad element, so it means something only when true is returned.
bool readStreamIds(dom::object object, std::vector<std::string> &out, std::string &error)
{
    out.clear();
    dom::element value;
    if (!findField(object, "streamIds", value) || value.is_null())
        return true;
    dom::array ids;
    if (value.get_array().get(ids) != SUCCESS) {
        error = wrongType("streamIds", "array");
        return false;
    }
    for (dom::element id : ids) {
        std::string_view text;
        if (id.get_string().get(text) != SUCCESS) {
            error = wrongType("streamIds", "array of strings");
            return false;
        }
        out.emplace_back(text);
    }
    return true;
}

// Cuts exact spans of text out of a record the DOM pass has just validated. simdjson's DOM keeps no
// source positions, and its on-demand API falls back to its slowest kernel in a build without
// target-specific flags; but the DOM parser's first stage leaves the offset of every structural
// byte ({ } [ ] : ,) and of the first byte of every string and scalar, and those are enough: a value
// ends where the next structural token begins (less whitespace), and a container at its matching
// closing bracket. Walking them costs nothing per byte inside strings, so long escaped payloads
// are cut out as fast as short ones.
class StructuralWalker
{
public:
    // The text must be the same bytes the parser has just read, since the offsets are used as
    // positions in it without further checks. The walker copies neither, so both must outlive it,
    // and another parse with that parser would replace the offsets.
    StructuralWalker(std::string_view text, const dom::parser &parser)
        : m_text(text), m_offsets(parser.implementation->structural_indexes.get()),
          m_count(parser.implementation->n_structural_indexes)
    {}

    bool atEnd() const { return m_next >= m_count; }
    // The first byte of the current token.
    char peek() const { return atEnd() ? '\0' : m_text[m_offsets[m_next]]; }
    // Moves on only when the current token starts with c. At the end peek gives a zero byte, so
    // asking for a bracket, comma or colon there simply fails.
    bool consume(char c)
    {
        if (peek() != c)
            return false;
        ++m_next;
        return true;
    }
    // The key at the current token, quotes excluded, still escaped; moves past its ':'.
    std::string_view key()
    {
        const std::size_t start = m_offsets[m_next] + 1;
        ++m_next;
        // The next token is the colon, so the closing quote is the last byte before it once
        // whitespace is removed. For "type" : 1 the colon is at 7, the trimmed end is 6 and the
        // quote is at 5, which leaves bytes 1 to 4: type.
        const std::size_t end = trimmedEnd(atEnd() ? m_text.size() : m_offsets[m_next]) - 1;
        consume(':');
        return m_text.substr(start, end - start);
    }
    // The value at the current token, exactly as written; moves past it.
    std::string_view value()
    {
        if (atEnd())
            return {};
        const std::size_t start = m_offsets[m_next];
        const char c = m_text[start];
        if (c != '{' && c != '[') {
            ++m_next;
            // A string or scalar is a single token that runs up to the next one. In [1 ,2] the
            // first value starts at 1 and the comma is at 3; trimming gives an end of 2, so the
            // text is 1. Whitespace inside a string is kept, because its closing quote stops the
            // trimming.
            return m_text.substr(start, trimmedEnd(atEnd() ? m_text.size() : m_offsets[m_next]) - start);
        }
        int depth = 0;
        // Brackets inside strings are not tokens, so counting depth is enough to find the partner.
        // For {"a":[1]} the depth goes 1, 2, 1, 0 and the loop stops just past the final brace.
        // Opening and closing kinds need not be compared, since the DOM pass has already checked
        // the nesting.
        do {
            const char d = m_text[m_offsets[m_next++]];
            if (d == '{' || d == '[')
                ++depth;
            else if (d == '}' || d == ']')
                --depth;
        } while (depth > 0 && !atEnd());
        return m_text.substr(start, m_offsets[m_next - 1] + 1 - start);
    }

private:
    // end with the whitespace before it taken off
    std::size_t trimmedEnd(std::size_t end) const
    {
        while (end > 0 && (m_text[end - 1] == ' ' || m_text[end - 1] == '\t' || m_text[end - 1] == '\n' ||
                           m_text[end - 1] == '\r'))
            --end;
        return end;
    }

    std::string_view m_text;
    const std::uint32_t *m_offsets;
    std::uint32_t m_count;
    // An index into m_offsets, not a byte position in the text.
    std::uint32_t m_next = 0;
};

// Compares a key as written (possibly with escapes) with a plain ASCII name.
bool keyEquals(std::string_view written, std::string_view name)
{
    // Keys are seldom escaped, so the usual case is a plain comparison. The loop below decodes on
    // the fly and needs no buffer; i counts bytes as written and n counts decoded characters.
    if (written.find('\\') == std::string_view::npos)
        return written == name;
    std::size_t n = 0;
    for (std::size_t i = 0; i < written.size(); ++i, ++n) {
        char c = written[i];
        if (c == '\\' && i + 1 < written.size()) {
            const char e = written[++i];
            if (e == 'u' && i + 4 < written.size()) {
                unsigned value = 0;
                for (int k = 1; k <= 4; ++k) {
                    const char h = written[i + k];
                    value = value * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                }
                i += 4;
                // The names looked for are plain ASCII, so a character above that range rules out
                // a match, and the cast below cannot lose bits.
                if (value > 0x7F)
                    return false;
                c = static_cast<char>(value);
            } else {
                c = e == 'n'   ? '\n'
                    : e == 't' ? '\t'
                    : e == 'r' ? '\r'
                    : e == 'b' ? '\b'
                    : e == 'f' ? '\f'
                               : e;
            }
        }
        if (n >= name.size() || name[n] != c)
            return false;
    }
    return n == name.size();
}

// Second pass over the record the parser has just read: the exact text of the "arguments"
// elements, or of the single value named rawKey ("result", "item"). The first property of a name
// counts, as in the DOM.
void extractRaw(const dom::parser &parser, std::string_view record, bool wantArguments,
                std::string_view rawKey, HubMessage &out)
{
    StructuralWalker scanner(record, parser);
    if (!scanner.consume('{'))
        return;
    // Something that is not wanted counts as already seen. The loop can then stop as soon as
    // everything wanted has been found, without walking the rest of the record.
    bool argumentsSeen = !wantArguments;
    bool rawSeen = rawKey.empty();
    while (!(argumentsSeen && rawSeen) && scanner.peek() == '"') {
        const std::string_view key = scanner.key();
        if (!argumentsSeen && keyEquals(key, "arguments")) {
            argumentsSeen = true;
            // This bracket is there: parseFields has checked that the first property of this name
            // is an array.
            scanner.consume('[');
            // The strings of the previous record's arguments are reused, so a steady stream of
            // pushes does not allocate for them.
            std::size_t count = 0;
            if (!scanner.consume(']')) {
                do {
                    // value() swallows a nested container whole, so the comma tested at the end of
                    // the loop can only be one between arguments. For [1,[2,3]] the two texts are
                    // 1 and [2,3].
                    const std::string_view text = scanner.value();
                    if (count < out.arguments.size())
                        out.arguments[count].assign(text);
                    else
                        out.arguments.emplace_back(text);
                    ++count;
                } while (scanner.consume(','));
                scanner.consume(']');
            }
            // Drops strings left over from a previous record that had more arguments.
            out.arguments.resize(count);
        } else if (!rawSeen && keyEquals(key, rawKey)) {
            rawSeen = true;
            (rawKey == "result" ? out.result : out.item).emplace(scanner.value());
        } else {
            // Any other property, repeats included, is stepped over so that the walker stands on
            // the next key.
            scanner.value();
        }
        scanner.consume(',');
    }
}

// Tells a property that is present but null from one that is absent, which matters for result and
// item: null is a real value there.
bool hasKey(dom::object object, std::string_view name)
{
    dom::element ignored;
    return findField(object, name, ignored);
}

// keepArguments is set when out.arguments were filled from this record; otherwise the caller
// empties them.
bool parseFields(Scratch &scratch, std::string_view record, HubMessage &out, std::string &error,
                 bool &keepArguments)
{
    // Everything but out.arguments is reset here, because a caller may pass the same message again
    // and again. The arguments stay so that extractRaw can reuse their storage.
    out.type = 0;
    out.invocationId.reset();
    out.target.clear();
    out.streamIds.clear();
    out.result.reset();
    out.item.reset();
    out.error.reset();
    out.allowReconnect = false;
    out.sequenceId.reset();
    // Dropped before parsing, since the parse below invalidates the elements this pointer led to.
    out.argumentValues = nullptr;

    dom::element root;
    if (auto code = scratch.parseDom(record, root)) {
        error = invalidJson(code);
        return false;
    }
    dom::object object;
    if (root.get_object().get(object) != SUCCESS) {
        error = "The record is not a JSON object.";
        return false;
    }
    std::int64_t type = 0;
    if (!readRequiredInteger(object, "type", type, error))
        return false;
    // Checked before narrowing, as a large number could otherwise pass for a known type:
    // 4294967297 is 2^32 + 1 and would be cut down to 1.
    if (type < INT32_MIN || type > INT32_MAX) {
        out.type = 0; // out of any range a future version will use: ignorable all the same
        return true;
    }
    out.type = static_cast<int>(type);

    bool wantArguments = false;
    std::string_view rawKey;
    switch (out.type) {
    case Invocation:
    case StreamInvocation: {
        if (out.type == Invocation) {
            if (!readOptionalString(object, "invocationId", out.invocationId, error))
                return false;
        } else if (!readRequiredId(object, out.invocationId, error)) {
            return false;
        }
        if (!readRequiredString(object, "target", out.target, error))
            return false;
        dom::element arguments;
        if (!findField(object, "arguments", arguments)) {
            error = missing("arguments");
            return false;
        }
        if (!arguments.is_array()) {
            error = wrongType("arguments", "array");
            return false;
        }
        if (!readStreamIds(object, out.streamIds, error))
            return false;
        scratch.argumentValues.clear();
        for (dom::element value : dom::array(arguments))
            scratch.argumentValues.push_back(value);
        // Taken only after the last push_back, which may move the vector's storage. The pointer
        // holds until this Scratch reads its next record; the number of elements equals the size
        // of out.arguments once the raw pass has run.
        out.argumentValues = scratch.argumentValues.data();
        wantArguments = true;
        break;
    }
    case StreamItem:
        if (!readRequiredId(object, out.invocationId, error))
            return false;
        // Only presence is required, so {"item":null} is valid and ends up as the text null.
        if (!hasKey(object, "item")) {
            error = missing("item");
            return false;
        }
        rawKey = "item";
        break;
    case Completion: {
        if (!readRequiredId(object, out.invocationId, error))
            return false;
        dom::element errorValue;
        const bool hasError = findField(object, "error", errorValue);
        const bool hasResult = hasKey(object, "result");
        // Presence decides, not the value: a null result still clashes with an error. With neither
        // property the completion is void, and both fields stay empty.
        if (hasError && hasResult) {
            error = "The 'error' and 'result' properties are mutually exclusive.";
            return false;
        }
        if (hasError) {
            std::string_view text;
            // A null error is refused here, while in a Close message below it means there is no
            // error.
            if (errorValue.get_string().get(text) != SUCCESS) {
                error = wrongType("error", "string");
                return false;
            }
            out.error.emplace(text);
        }
        if (hasResult)
            rawKey = "result";
        break;
    }
    case CancelInvocation:
        if (!readRequiredId(object, out.invocationId, error))
            return false;
        break;
    case Ping:
        break;
    case Close: {
        if (!readOptionalString(object, "error", out.error, error))
            return false;
        dom::element value;
        // Absent and null both leave the false set at the start; any other value that is not a
        // boolean rejects the record.
        if (findField(object, "allowReconnect", value) && !value.is_null()) {
            bool allow = false;
            if (value.get_bool().get(allow) != SUCCESS) {
                error = wrongType("allowReconnect", "boolean");
                return false;
            }
            out.allowReconnect = allow;
        }
        break;
    }
    case Ack:
    case Sequence: {
        std::int64_t id = 0;
        if (!readRequiredInteger(object, "sequenceId", id, error))
            return false;
        out.sequenceId = id;
        break;
    }
    default:
        return true; // unknown type: the caller ignores it
    }

    // Reached only when every check has passed, and with no parse in between, so the offsets in
    // scratch.dom still describe this record.
    if (wantArguments || !rawKey.empty())
        extractRaw(scratch.dom, record, wantArguments, rawKey, out);
    keepArguments = wantArguments;
    return true;
}

// The single entry to parseFields. It empties the arguments on every path that did not fill them,
// whether a failure, an unknown type or a type without arguments, so those of an earlier record
// cannot show through.
bool parseWith(Scratch &scratch, std::string_view record, HubMessage &out, std::string &error)
{
    bool keepArguments = false;
    const bool ok = parseFields(scratch, record, out, error, keepArguments);
    if (!keepArguments)
        out.arguments.clear();
    return ok;
}

void appendUtf8Replacing(std::string &out, std::string_view text);

// Writes the inside of a JSON string, without the quotes; text must already be valid UTF-8, since
// bytes from 0x80 up pass unchanged. Stretches that need no escape are copied in one go: for a"b
// the run a is flushed at the quote, the escape is written, and the run b follows after the loop.
void appendEscaped(std::string &out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text.data() + runStart, i - runStart);
        runStart = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default: {
            const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            out.append(escape, sizeof escape);
        }
        }
    }
    out.append(text.data() + runStart, text.size() - runStart);
}

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint32_t min = 0;
    std::uint32_t code = 0;
    if ((c & 0xE0) == 0xC0) {
        length = 2, min = 0x80, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3, min = 0x800, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, code = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; the test also keeps the loop below
    // inside the text.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // min rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
    // Surrogates and values above 10FFFF are refused too. E2 82 AC gives 0x20AC, which is at least
    // 0x800, so its length is 3.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// Text that is not valid UTF-8 is written with U+FFFD for every bad byte, so the record stays JSON.
void appendUtf8Replacing(std::string &out, std::string_view text)
{
    std::string clean;
    clean.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            clean += "\xEF\xBF\xBD";
            // Moves one byte at a time, so a valid character right after a bad byte is still
            // found. A lone E2 82 at the end gives two replacement characters.
            ++i;
        } else {
            clean.append(text.data() + i, length);
            i += length;
        }
    }
    appendEscaped(out, clean);
}

// Writes the name and value without a comma on either side; the callers place the separators.
void appendIdField(std::string &out, std::string_view invocationId)
{
    out += "\"invocationId\":";
    appendJsonString(out, invocationId);
}

// Turns an append function into one that returns a new string. Code that sends often can call the
// append functions directly and keep one buffer.
template <typename Append>
std::string fresh(Append &&append)
{
    std::string out;
    append(out);
    return out;
}

// Log lines show outside text only as printable characters, cut short.
std::string loggable(std::string_view text)
{
    constexpr std::size_t kMax = 64;
    std::string out;
    // The limit counts bytes of output and is tested before each character, so a character is
    // never split; one of four bytes added at 63 takes the text to 67 before the dots.
    for (std::size_t i = 0; i < text.size() && out.size() < kMax;) {
        const std::size_t length = utf8SequenceLength(text, i);
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (length == 0 || c < 0x20 || c == 0x7F) {
            out += '?';
            i += length == 0 ? 1 : length;
        } else {
            out.append(text.data() + i, length);
            i += length;
        }
    }
    if (out.size() >= kMax)
        out += "...";
    return out;
}

} // namespace

// Gives each MessageParser its own Scratch, so the one-off functions on the same thread do not
// disturb the argumentValues of the message it read last.
struct MessageParser::Impl : Scratch
{};

MessageParser::MessageParser() : m_impl(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, because destroying m_impl requires that.
MessageParser::~MessageParser() = default;

// The argumentValues in out hold until the next parse on this object or its destruction. Passing
// the same HubMessage each time lets the argument strings be reused.
bool MessageParser::parse(std::string_view record, HubMessage &out, std::string &error)
{
    return parseWith(*m_impl, record, out, error);
}

// The strings in the returned message are its own copies, so it may be kept for any length of
// time; the arguments are available as exact JSON text only.
Parsed<HubMessage> parseMessage(std::string_view record)
{
    HubMessage message;
    std::string error;
    if (!parseWith(threadScratch(), record, message, error))
        return Parsed<HubMessage>::failure(std::move(error));
    // The values belong to the thread's parser, which the next one-off reading reuses.
    message.argumentValues = nullptr;
    return Parsed<HubMessage>{std::move(message), {}};
}

Parsed<HandshakeRequest> parseHandshakeRequest(std::string_view record)
{
    using Result = Parsed<HandshakeRequest>;
    dom::element root;
    if (auto code = threadScratch().parseDom(record, root))
        return Result::failure(invalidJson(code));
    dom::object object;
    if (root.get_object().get(object) != SUCCESS)
        return Result::failure("The handshake request is not a JSON object.");
    HandshakeRequest request;
    std::string error;
    if (!readRequiredString(object, "protocol", request.protocol, error))
        return Result::failure(std::move(error));
    // Properties other than protocol and version are ignored, and whether the values are supported
    // is left to the caller.
    if (!readRequiredInteger(object, "version", request.version, error))
        return Result::failure(std::move(error));
    return Result{std::move(request), {}};
}

Parsed<HandshakeResponse> parseHandshakeResponse(std::string_view record)
{
    using Result = Parsed<HandshakeResponse>;
    dom::element root;
    if (auto code = threadScratch().parseDom(record, root))
        return Result::failure(invalidJson(code));
    dom::object object;
    if (root.get_object().get(object) != SUCCESS)
        return Result::failure("The handshake response is not a JSON object.");
    // A type property marks an ordinary hub message, which would otherwise pass for a successful
    // handshake because unknown properties are ignored. Success is an object without an error,
    // such as {}, and a null error counts as none.
    if (hasKey(object, "type"))
        return Result::failure("Expected a handshake response from the server.");
    HandshakeResponse response;
    std::string error;
    if (!readOptionalString(object, "error", response.error, error))
        return Result::failure(std::move(error));
    return Result{std::move(response), {}};
}

// Any JSON value passes, not just an object or array. Like the other free readers it overwrites
// the thread's parser.
bool isValidJson(std::string_view text)
{
    dom::element root;
    return threadScratch().parseDom(text, root) == SUCCESS;
}

bool isJsonObject(std::string_view text)
{
    dom::element root;
    // The order matters: root is filled in only when the parse succeeds.
    return threadScratch().parseDom(text, root) == SUCCESS && root.is_object();
}

// Adds the quotes and escapes the text. One validation of the whole text lets the usual valid case
// skip the cleaned copy that replacing bad bytes needs.
void appendJsonString(std::string &out, std::string_view utf8)
{
    out += '"';
    if (simdjson::validate_utf8(utf8.data(), utf8.size()))
        appendEscaped(out, utf8);
    else
        appendUtf8Replacing(out, utf8);
    out += '"';
}

// Appends without clearing out, so several records can share a buffer. Each argument must already
// be one complete JSON text, as it is copied unchanged; the target and id are plain text and are
// escaped here. For Add with 1 and 2 and no id the record is
// {"type":1,"target":"Add","arguments":[1,2]}.
void appendInvocation(std::string &out, std::string_view target, std::span<const std::string_view> arguments,
                      std::optional<std::string_view> invocationId)
{
    out += "{\"type\":1,";
    if (invocationId) {
        appendIdField(out, *invocationId);
        out += ',';
    }
    out += "\"target\":";
    appendJsonString(out, target);
    out += ",\"arguments\":[";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            out += ',';
        out += arguments[i];
    }
    out += "]}";
    out += kRecordSeparator;
}

// resultJson is copied as it stands and must be one JSON value, with null written as the text
// null. The three completion writers are separate so that a record never carries both result and
// error, which parseFields would reject.
void appendCompletionResult(std::string &out, std::string_view invocationId, std::string_view resultJson)
{
    out += "{\"type\":3,";
    appendIdField(out, invocationId);
    out += ",\"result\":";
    out += resultJson;
    out += '}';
    out += kRecordSeparator;
}

void appendCompletionVoid(std::string &out, std::string_view invocationId)
{
    out += "{\"type\":3,";
    appendIdField(out, invocationId);
    out += '}';
    out += kRecordSeparator;
}

void appendCompletionError(std::string &out, std::string_view invocationId, std::string_view error)
{
    out += "{\"type\":3,";
    appendIdField(out, invocationId);
    out += ",\"error\":";
    appendJsonString(out, error);
    out += '}';
    out += kRecordSeparator;
}

void appendPing(std::string &out)
{
    out += "{\"type\":6}";
    out += kRecordSeparator;
}

void appendClose(std::string &out, std::optional<std::string_view> error, bool allowReconnect)
{
    out += "{\"type\":7";
    if (error) {
        out += ",\"error\":";
        appendJsonString(out, *error);
    }
    // Written only when true, since the reader takes a missing property as false.
    if (allowReconnect)
        out += ",\"allowReconnect\":true";
    out += '}';
    out += kRecordSeparator;
}

void appendHandshakeRequest(std::string &out, std::string_view protocol, int version)
{
    out += "{\"protocol\":";
    appendJsonString(out, protocol);
    out += ",\"version\":";
    out += std::to_string(version);
    out += '}';
    out += kRecordSeparator;
}

// An empty object reports success, and one with an error reports refusal; parseHandshakeResponse
// tells them apart by that property alone.
void appendHandshakeResponse(std::string &out, std::optional<std::string_view> error)
{
    if (error) {
        out += "{\"error\":";
        appendJsonString(out, *error);
        out += '}';
    } else {
        out += "{}";
    }
    out += kRecordSeparator;
}

std::string writeInvocation(std::string_view target, std::initializer_list<std::string_view> arguments,
                            std::optional<std::string_view> invocationId)
{
    return fresh([&](std::string &out) {
        appendInvocation(out, target, std::span<const std::string_view>(arguments.begin(), arguments.size()),
                         invocationId);
    });
}

std::string writeCompletionResult(std::string_view invocationId, std::string_view resultJson)
{
    return fresh([&](std::string &out) { appendCompletionResult(out, invocationId, resultJson); });
}

std::string writeCompletionVoid(std::string_view invocationId)
{
    return fresh([&](std::string &out) { appendCompletionVoid(out, invocationId); });
}

std::string writeCompletionError(std::string_view invocationId, std::string_view error)
{
    return fresh([&](std::string &out) { appendCompletionError(out, invocationId, error); });
}

std::string writePing()
{
    return fresh([](std::string &out) { appendPing(out); });
}

std::string writeClose(std::optional<std::string_view> error, bool allowReconnect)
{
    return fresh([&](std::string &out) { appendClose(out, error, allowReconnect); });
}

std::string writeHandshakeRequest(std::string_view protocol, int version)
{
    return fresh([&](std::string &out) { appendHandshakeRequest(out, protocol, version); });
}

std::string writeHandshakeResponse(std::optional<std::string_view> error)
{
    return fresh([&](std::string &out) { appendHandshakeResponse(out, error); });
}

std::string typeName(int type)
{
    switch (type) {
    case Invocation:
        return "Invocation";
    case StreamItem:
        return "StreamItem";
    case Completion:
        return "Completion";
    case StreamInvocation:
        return "StreamInvocation";
    case CancelInvocation:
        return "CancelInvocation";
    case Ping:
        return "Ping";
    case Close:
        return "Close";
    case Ack:
        return "Ack";
    case Sequence:
        return "Sequence";
    default:
        // The number is kept, so a log still shows which unknown type arrived.
        return "Unknown(" + std::to_string(type) + ")";
    }
}

// Builds a log line that leaves out payloads: arguments appear as a count, results and error texts
// only as a word. The id and target come from outside, so they pass through loggable.
std::string summary(const HubMessage &message)
{
    std::string line = typeName(message.type);
    if (message.invocationId)
        line += " id=" + loggable(*message.invocationId);
    if (message.type == Invocation || message.type == StreamInvocation) {
        line += " target=" + loggable(message.target);
        line += " args=" + std::to_string(message.arguments.size());
    }
    if (message.type == Completion)
        line += message.error ? " error" : (message.result ? " result" : " void");
    if (message.type == Close) {
        if (message.error)
            line += " error";
        if (message.allowReconnect)
            line += " allowReconnect";
    }
    return line;
}

} // namespace pavonex::hub

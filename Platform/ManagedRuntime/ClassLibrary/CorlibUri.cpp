// System.Uri, System.UriKind: references split by the generic syntax, each
// part escaped to its normal form when parsed, so writing one out, resolving
// against it and comparing are plain string work afterwards.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibUri.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegistration.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/Foundation/PercentEncoding.h"

#include <cstring>

namespace
{
// Parses, resolves and writes URIs as plain CorlibUriParts values, then wraps that work as the
// managed System.Uri class. Text goes through ParseReference, which cuts it into parts and
// normalises them; corlib_uri_resolve combines a reference with a base, and corlib_uri_text joins
// parts into text again. Store copies the parts into a managed object and corlib_uri_get_parts
// reads them back, with flag bits telling an empty part from an absent one. Constructors raise on
// bad input where the TryCreate functions return false, and most getters raise for a relative URI.
constexpr const char* kEmptyMessage = "Invalid URI: The URI is empty.";
constexpr const char* kFormatMessage = "Invalid URI: The format of the URI could not be determined.";
constexpr const char* kHostMessage = "Invalid URI: The hostname could not be parsed.";
constexpr const char* kPortMessage = "Invalid URI: Invalid port specified.";
constexpr const char* kAuthorityMessage = "Invalid URI: The Authority/Host could not be parsed.";
constexpr const char* kAbsoluteAsRelativeMessage =
    "A relative URI cannot be created because the 'uriString' parameter represents an absolute URI.";
constexpr const char* kRelativeMessage = "This operation is not supported for a relative URI.";

bool IsAlpha(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

using foundation::HexDigitValue;
using foundation::PercentEscapeAt;

bool IsUnreserved(unsigned char c)
{
    return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool IsSubDelim(unsigned char c)
{
    // strchr also matches the terminating zero of its string, so a zero byte has to be ruled out
    // separately.
    return std::strchr("!$&'()*+,;=", c) != nullptr && c != 0;
}

// Characters each part keeps as they are; every other byte is escaped.
enum class Part
{
    UserInfo,
    Host,
    Path,
    Query,
    Fragment,
};

// A '%' is allowed in no part, which is why Normalise looks for an escape before it asks here.
bool Allowed(Part part, unsigned char c)
{
    if (IsUnreserved(c) || IsSubDelim(c))
        return true;
    switch (part)
    {
    case Part::UserInfo:
        return c == ':';
    case Part::Host:
        // The brackets and colons of an IP literal are not allowed either; ParseAuthority copies
        // such a host without going through Normalise.
        return false;
    case Part::Path:
        return c == ':' || c == '@' || c == '/';
    case Part::Query:
    case Part::Fragment:
        return c == ':' || c == '@' || c == '/' || c == '?';
    }
    return false;
}

// Writes one byte as '%' and two upper-case digits: a space, 0x20, becomes "%20". Characters
// outside ASCII are escaped byte by byte.
void AppendEscaped(std::string& out, unsigned char c)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// The normal form of one part: escapes in upper case, escapes of unreserved
// characters decoded, a '%' that starts no escape and every byte the part may
// not hold escaped.
std::string Normalise(std::string_view text, Part part)
{
    // As a path, "a%2fb%7E c%" becomes "a%2Fb~%20c%25". Each escape is decoded at most once and
    // '%' itself stays escaped, so "%2541" is left as it is and normalising a result again changes
    // nothing.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (const int escaped = PercentEscapeAt(text, i); escaped >= 0)
        {
            const unsigned char decoded = static_cast<unsigned char>(escaped);
            // Only unreserved characters are decoded. Turning "%2F" into '/' would add a path
            // separator that the text did not have. In a host a decoded letter is lowered as well,
            // so "%41" gives "a".
            if (IsUnreserved(decoded))
                out += part == Part::Host ? static_cast<char>(decoded >= 'A' && decoded <= 'Z' ? decoded + 32 : decoded)
                                          : static_cast<char>(decoded);
            else
                AppendEscaped(out, decoded);
            // Skips the two hex digits; the loop itself steps over the '%'.
            i += 2;
        }
        else if (Allowed(part, c))
            out += part == Part::Host && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c);
        else
            AppendEscaped(out, c);
    }
    return out;
}

// Removing dot segments, as reference resolution does it.
std::string RemoveDotSegments(std::string_view input)
{
    // Moves segments from input to output, each with its leading slash. For "/a/b/../c" the output
    // grows to "/a/b", the ".." cuts it back to "/a", and "/c" follows, giving "/a/c".
    std::string output;
    while (!input.empty())
    {
        if (input.starts_with("../"))
            input.remove_prefix(3);
        else if (input.starts_with("./"))
            input.remove_prefix(2);
        else if (input.starts_with("/./"))
            input.remove_prefix(2);
        else if (input == "/.")
            input = "/";
        else if (input.starts_with("/../") || input == "/..")
        {
            // A closing "/.." leaves a "/" to be copied, so "/a/b/.." becomes "/a/" and still
            // names a directory.
            if (input == "/..")
                input = "/";
            else
                input.remove_prefix(3);
            const size_t last = output.rfind('/');
            // With no slash left in the output it is emptied, so a ".." above the root is dropped:
            // "/../x" gives "/x".
            output.erase(last == std::string::npos ? 0 : last);
        }
        else if (input == "." || input == "..")
            input = {};
        else
        {
            // The search starts behind a leading slash, so at least one character is taken each
            // time and the loop ends. An empty segment, as in "//", is kept.
            const size_t next = input.find('/', input[0] == '/' ? 1 : 0);
            const size_t take = next == std::string_view::npos ? input.size() : next;
            output.append(input.substr(0, take));
            input.remove_prefix(take);
        }
    }
    return output;
}

// Schemes whose URIs always name a host and a rooted path.
bool NeedsHost(std::string_view scheme)
{
    // The comparison is exact and relies on ParseReference having lowered the scheme.
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp";
}

bool IsHierarchical(std::string_view scheme)
{
    return NeedsHost(scheme) || scheme == "file";
}

int32_t DefaultPort(std::string_view scheme)
{
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    // -1 stands for no known default. No port that was written out can equal it, so
    // corlib_uri_text never drops a port for such a scheme.
    return -1;
}

// Length of a scheme and its ':' at the start, 0 when there is none.
size_t SchemeLength(std::string_view text)
{
    // "http:g" gives 5. "1a:b" gives 0 because a scheme starts with a letter, and "a/b:c" gives 0
    // because the slash comes before any colon.
    if (text.empty() || !IsAlpha(static_cast<unsigned char>(text[0])))
        return 0;
    for (size_t i = 1; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ':')
            return i + 1;
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return 0;
}

bool IsIpLiteral(std::string_view host)
{
    if (host.size() < 3 || host.front() != '[' || host.back() != ']')
        return false;
    for (char c : host.substr(1, host.size() - 2))
        if (HexDigitValue(c) < 0 && c != ':' && c != '.')
            return false;
    return host.find(':') != std::string_view::npos;
}

// Splits and checks the authority; false with the message of the fault.
bool ParseAuthority(std::string_view authority, CorlibUriParts* out, const char** error)
{
    // The last '@' ends the user info. "a@b@h" has the host "h" and the user info "a%40b", since
    // '@' is not allowed there unescaped.
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
    {
        out->hasUserInfo = true;
        out->userInfo = Normalise(authority.substr(0, at), Part::UserInfo);
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    bool hasPort = false;
    if (!authority.empty() && authority[0] == '[')
    {
        // An IP literal contains colons of its own, so the port is looked for only behind the
        // closing bracket: "[::1]:8080" splits into "[::1]" and "8080".
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
        {
            *error = kHostMessage;
            return false;
        }
        host = authority.substr(0, close + 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty())
        {
            if (rest[0] != ':')
            {
                *error = kHostMessage;
                return false;
            }
            hasPort = true;
            port = rest.substr(1);
        }
        if (!IsIpLiteral(host))
        {
            *error = kHostMessage;
            return false;
        }
        // Copied and lowered by hand, because Normalise would escape the brackets and colons.
        out->host.assign(host);
        for (char& c : out->host)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
    }
    else
    {
        // Only the last colon starts a port. In "a:b:80" the host becomes "a:b", which the check
        // below refuses because of its colon.
        const size_t colon = authority.rfind(':');
        if (colon != std::string_view::npos)
        {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            hasPort = true;
        }
        for (size_t i = 0; i < host.size(); ++i)
        {
            const unsigned char c = static_cast<unsigned char>(host[i]);
            // A '%' that starts no escape is refused in a host, whereas other parts escape it.
            // Bytes from 0x80 up pass and are escaped by Normalise.
            const bool escape = PercentEscapeAt(host, i) >= 0;
            if (!escape && c < 0x80 && !IsUnreserved(c) && !IsSubDelim(c))
            {
                *error = kHostMessage;
                return false;
            }
        }
        out->host = Normalise(host, Part::Host);
    }
    // An empty port, as in "h:", is accepted and leaves the port unset.
    if (hasPort && !port.empty())
    {
        int32_t value = 0;
        for (char c : port)
        {
            // The limit is tested after every digit, so value is at most 65535 before the next
            // step and 65535 * 10 + 9 cannot overflow.
            if (!IsDigit(static_cast<unsigned char>(c)) || (value = value * 10 + (c - '0')) > 65535)
            {
                *error = kPortMessage;
                return false;
            }
        }
        out->port = value;
    }
    return true;
}

bool IsTrimmed(unsigned char c)
{
    // Takes in the space and every control character below it. The unsigned type keeps bytes from
    // 0x80 up from counting as small.
    return c <= ' ';
}

void FinishAbsolute(CorlibUriParts& parts)
{
    if (parts.hasAuthority && parts.path.empty() && IsHierarchical(parts.scheme))
        parts.path = "/";
}

// What an absolute URI of its scheme must have; null when it has it.
const char* MissingHost(const CorlibUriParts& parts)
{
    if (NeedsHost(parts.scheme) && (!parts.hasAuthority || parts.host.empty()))
        return parts.hasAuthority ? kHostMessage : kAuthorityMessage;
    if (parts.scheme == "file" && !parts.hasAuthority)
        return kAuthorityMessage;
    return nullptr;
}

// A reference that is to be resolved may lack the host its scheme needs:
// "http:g" against an http base takes the base's.
bool ParseReference(std::string_view text, CorlibUriKind kind, bool checkHost, CorlibUriParts* out, std::string* error)
{
    *out = {};
    // text is a view that is narrowed step by step, and whatever is kept is copied into out. When
    // parsing fails, out may already hold some parts, so callers must not use it then.
    while (!text.empty() && IsTrimmed(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && IsTrimmed(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    // error may be null, which is how the TryCreate functions ask for a plain yes or no.
    const auto fail = [error](const char* message) {
        if (error != nullptr)
            *error = message;
        return false;
    };
    if (kind != CorlibUriKind::Relative && kind != CorlibUriKind::Absolute && kind != CorlibUriKind::RelativeOrAbsolute)
        return fail(kFormatMessage);
    // Empty text is refused only here. For the other two kinds it is a valid relative reference
    // with every part empty.
    if (text.empty() && kind == CorlibUriKind::Absolute)
        return fail(kEmptyMessage);

    const size_t schemeLength = SchemeLength(text);
    if (schemeLength > 0 && kind == CorlibUriKind::Relative)
        return fail(kAbsoluteAsRelativeMessage);
    if (schemeLength == 0 && kind == CorlibUriKind::Absolute)
        return fail(kFormatMessage);
    if (schemeLength > 0)
    {
        out->absolute = true;
        out->scheme.assign(text.substr(0, schemeLength - 1));
        for (char& c : out->scheme)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
        text.remove_prefix(schemeLength);
    }

    // The fragment is cut off first, as a '?' behind '#' belongs to it: "p#a?b" has the fragment
    // "a?b" and no query. The query goes next, so that a '/' inside it cannot end the authority in
    // "//h?x/y".
    const size_t hash = text.find('#');
    if (hash != std::string_view::npos)
    {
        // Set even when nothing follows the '#', so that "p#" is written out with it again.
        out->hasFragment = true;
        out->fragment = Normalise(text.substr(hash + 1), Part::Fragment);
        text = text.substr(0, hash);
    }
    const size_t question = text.find('?');
    if (question != std::string_view::npos)
    {
        out->hasQuery = true;
        out->query = Normalise(text.substr(question + 1), Part::Query);
        text = text.substr(0, question);
    }
    if (text.starts_with("//"))
    {
        text.remove_prefix(2);
        const size_t slash = text.find('/');
        // Without a slash the position is npos and substr takes the whole rest, leaving an empty
        // path.
        const std::string_view authority = text.substr(0, slash);
        text = slash == std::string_view::npos ? std::string_view{} : text.substr(slash);
        out->hasAuthority = true;
        const char* message = nullptr;
        if (!ParseAuthority(authority, out, &message))
            return fail(message);
    }
    // Skipped for a relative reference, whose scheme and perhaps host come from the base later.
    if (const char* missing = MissingHost(*out); out->absolute && checkHost && missing != nullptr)
        return fail(missing);

    out->path = Normalise(text, Part::Path);
    // Dot segments stay in a relative path: the ".." in "../x" has a meaning only once there is a
    // base.
    if (out->absolute)
    {
        out->path = RemoveDotSegments(out->path);
        FinishAbsolute(*out);
    }
    return true;
}
} // namespace

bool corlib_uri_parse(std::string_view text, CorlibUriKind kind, CorlibUriParts* out, std::string* error)
{
    return ParseReference(text, kind, true, out, error);
}

bool corlib_uri_resolve(const CorlibUriParts& base, const CorlibUriParts& reference, CorlibUriParts* out, std::string* error)
{
    // The result is built in a local and moved to out at the end, so out may be the same object as
    // base or reference, and stays unchanged on failure.
    CorlibUriParts target;
    // "http:g" against an http base reads as "g": what URIs on the web mean by it.
    const bool sameSchemeRelative =
        reference.absolute && reference.scheme == base.scheme && !reference.hasAuthority && IsHierarchical(base.scheme);
    if (reference.absolute && !sameSchemeRelative)
    {
        // A reference with a scheme of its own stands alone and takes nothing from the base.
        target = reference;
        target.path = RemoveDotSegments(reference.path);
    }
    else
    {
        if (reference.hasAuthority)
        {
            // "//h2/p" replaces the authority, path and query together; only the scheme comes from
            // the base.
            target.hasAuthority = true;
            target.hasUserInfo = reference.hasUserInfo;
            target.userInfo = reference.userInfo;
            target.host = reference.host;
            target.port = reference.port;
            target.path = RemoveDotSegments(reference.path);
            target.hasQuery = reference.hasQuery;
            target.query = reference.query;
        }
        else
        {
            if (reference.path.empty())
            {
                target.path = base.path;
                target.hasQuery = reference.hasQuery || base.hasQuery;
                target.query = reference.hasQuery ? reference.query : base.query;
            }
            else
            {
                if (reference.path[0] == '/')
                    target.path = RemoveDotSegments(reference.path);
                else
                {
                    std::string merged;
                    if (base.hasAuthority && base.path.empty())
                        merged = "/" + reference.path;
                    else
                    {
                        // The reference replaces what follows the last slash of the base: "/a/b"
                        // with "c" gives "/a/c", and "/a/b/" with "c" gives "/a/b/c".
                        const size_t last = base.path.rfind('/');
                        merged = (last == std::string::npos ? std::string() : base.path.substr(0, last + 1)) + reference.path;
                    }
                    target.path = RemoveDotSegments(merged);
                }
                target.hasQuery = reference.hasQuery;
                target.query = reference.query;
            }
            // The authority is taken over whole, so a base's port or user info never ends up with
            // another host.
            target.hasAuthority = base.hasAuthority;
            target.hasUserInfo = base.hasUserInfo;
            target.userInfo = base.userInfo;
            target.host = base.host;
            target.port = base.port;
        }
        target.absolute = base.absolute;
        target.scheme = base.scheme;
    }
    // The base's fragment is never inherited, not even for an empty reference.
    target.hasFragment = reference.hasFragment;
    target.fragment = reference.fragment;
    // corlib_uri_resolve_text parses without the host check, so it is made here. "ftp:x" against
    // an http base fails at this point.
    if (const char* missing = MissingHost(target); target.absolute && missing != nullptr)
    {
        if (error != nullptr)
            *error = missing;
        return false;
    }
    if (target.absolute)
        FinishAbsolute(target);
    *out = std::move(target);
    return true;
}

std::string corlib_uri_text(const CorlibUriParts& parts)
{
    std::string text;
    if (parts.absolute)
        text = parts.scheme + ":";
    if (parts.hasAuthority)
    {
        text += "//";
        if (parts.hasUserInfo)
            text += parts.userInfo + "@";
        text += parts.host;
        if (parts.port >= 0 && (!parts.absolute || parts.port != DefaultPort(parts.scheme)))
            text += ":" + std::to_string(parts.port);
    }
    else if (parts.path.starts_with("//"))
        // Without an authority a path may not begin with "//": it would read as one.
        text += "/.";
    text += parts.path;
    if (parts.hasQuery)
        text += "?" + parts.query;
    if (parts.hasFragment)
        text += "#" + parts.fragment;
    return text;
}

bool corlib_uri_resolve_text(const CorlibUriParts& base, std::string_view reference, CorlibUriParts* target, std::string* error)
{
    CorlibUriParts parsed;
    // The && stops at a failed parse, so an incomplete reference never reaches the resolver and
    // target keeps its value.
    return ParseReference(reference, CorlibUriKind::RelativeOrAbsolute, false, &parsed, error) &&
           corlib_uri_resolve(base, parsed, target, error);
}

int32_t corlib_uri_port(const CorlibUriParts& parts)
{
    // A port that was written out wins, even 0. With an empty scheme and no port the result is -1.
    return parts.port >= 0 ? parts.port : DefaultPort(parts.scheme);
}

std::string corlib_uri_unescape(std::string_view text)
{
    return foundation::PercentDecoded(text);
}

std::string corlib_uri_local_path(const CorlibUriParts& parts)
{
    const std::string path = corlib_uri_unescape(parts.path);
    if (parts.scheme == "file" && !parts.host.empty() && parts.host != "localhost")
        return "//" + corlib_uri_unescape(parts.host) + path;
    return path;
}

namespace
{
// These bits are what m_flags holds. Store writes them and corlib_uri_get_parts reads them, so a
// new flag has to be added to both.
constexpr uint32_t kAbsolute = 0x1;
constexpr uint32_t kHasAuthority = 0x2;
constexpr uint32_t kHasUserInfo = 0x4;
constexpr uint32_t kHasQuery = 0x8;
constexpr uint32_t kHasFragment = 0x10;

DravikString* Managed(const std::string& text)
{
    return dravik_string_new_len(text.data(), text.size());
}

[[noreturn]] void RaiseFormat(const std::string& message)
{
    dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "UriFormatException", message.c_str()));
}

void Store(CorlibUri* self, const CorlibUriParts& parts, DravikString* original)
{
    // The parts are stored without their delimiters: no ':' after the scheme, no '?' or '#'.
    // Getters that show a delimiter add it themselves.
    self->originalString = original;
    self->scheme = Managed(parts.scheme);
    self->userInfo = Managed(parts.userInfo);
    self->host = Managed(parts.host);
    self->path = Managed(parts.path);
    self->query = Managed(parts.query);
    self->fragment = Managed(parts.fragment);
    self->port = parts.port;
    self->flags = (parts.absolute ? kAbsolute : 0) | (parts.hasAuthority ? kHasAuthority : 0) | (parts.hasUserInfo ? kHasUserInfo : 0) |
                  (parts.hasQuery ? kHasQuery : 0) | (parts.hasFragment ? kHasFragment : 0);
}

// The parts of an absolute URI; a relative one raises.
CorlibUriParts AbsoluteParts(CorlibUri* self)
{
    // Callers that want only this check ignore the returned parts.
    if (!(self->flags & kAbsolute))
        dravik_raise_exception(dravik_get_exception_invalid_operation(kRelativeMessage));
    return corlib_uri_get_parts(self);
}

void Parse(CorlibUri* self, DravikString* text, int32_t kind)
{
    if (text == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("uriString"));
    // The accepted range is that of the three values in kUriKindFields. It is tested before the
    // cast, so the parser gets only known kinds from here.
    if (kind < 0 || kind > 2)
        dravik_raise_exception(dravik_get_exception_argument("uriKind", "The value of the UriKind is not valid."));
    CorlibUriParts parts;
    std::string error;
    if (!corlib_uri_parse(dravik_string_to_utf8(text), static_cast<CorlibUriKind>(kind), &parts, &error))
        RaiseFormat(error);
    Store(self, parts, text);
}

void CtorString(CorlibUri* self, DravikString* text)
{
    Parse(self, text, static_cast<int32_t>(CorlibUriKind::Absolute));
}

void CtorStringKind(CorlibUri* self, DravikString* text, int32_t kind)
{
    Parse(self, text, kind);
}

// The parts of a base URI; a missing or relative one raises.
CorlibUriParts BaseParts(CorlibUri* base)
{
    // Null has to be tested first, as the next check reads the flags through the pointer.
    if (base == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("baseUri"));
    if (!(base->flags & kAbsolute))
        dravik_raise_exception(dravik_get_exception_argument_out_of_range("baseUri"));
    return corlib_uri_get_parts(base);
}

// A resolved URI's original text is its normal form.
void StoreResolved(CorlibUri* self, bool resolved, const CorlibUriParts& target, const std::string& error)
{
    // RaiseFormat does not return, so the object is filled only from a target that resolved.
    if (!resolved)
        RaiseFormat(error);
    Store(self, target, Managed(corlib_uri_text(target)));
}

void CtorBaseString(CorlibUri* self, CorlibUri* base, DravikString* relative)
{
    // Tested before BaseParts runs, so when both arguments are null the exception names
    // relativeUri.
    if (relative == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("relativeUri"));
    CorlibUriParts target;
    std::string error;
    const bool resolved = corlib_uri_resolve_text(BaseParts(base), dravik_string_to_utf8(relative), &target, &error);
    StoreResolved(self, resolved, target, error);
}

void CtorBaseUri(CorlibUri* self, CorlibUri* base, CorlibUri* relative)
{
    if (relative == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("relativeUri"));
    CorlibUriParts target;
    std::string error;
    // The reference may itself be absolute and then replaces the base. A Uri cannot be constructed
    // from "http:g" alone, for want of a host, so that form is resolved through the string
    // overload.
    const bool resolved = corlib_uri_resolve(BaseParts(base), corlib_uri_get_parts(relative), &target, &error);
    StoreResolved(self, resolved, target, error);
}

bool TryCreate(DravikString* text, int32_t kind, CorlibUri*& result)
{
    // Cleared first, so that every false return leaves null in the caller's out argument.
    result = nullptr;
    CorlibUriParts parts;
    // A kind out of range gives false here, where the constructor raises. The order matters: the
    // text is converted only after the null test.
    if (text == nullptr || kind < 0 || kind > 2 || !corlib_uri_parse(dravik_string_to_utf8(text), static_cast<CorlibUriKind>(kind), &parts, nullptr))
        return false;
    result = corlib_uri_new(parts, text);
    return result != nullptr;
}

bool TryCreateBase(CorlibUri* base, DravikString* relative, CorlibUri*& result)
{
    result = nullptr;
    CorlibUriParts target;
    // The tests run from left to right, so neither the base's flags nor the reference text is read
    // through a null pointer.
    if (base == nullptr || !(base->flags & kAbsolute) || relative == nullptr ||
        !corlib_uri_resolve_text(corlib_uri_get_parts(base), dravik_string_to_utf8(relative), &target, nullptr))
        return false;
    result = corlib_uri_new(target, Managed(corlib_uri_text(target)));
    return result != nullptr;
}

bool GetIsAbsoluteUri(CorlibUri* self)
{
    return (self->flags & kAbsolute) != 0;
}

DravikString* GetOriginalString(CorlibUri* self)
{
    return self->originalString;
}

DravikString* GetAbsoluteUri(CorlibUri* self)
{
    return Managed(corlib_uri_text(AbsoluteParts(self)));
}

DravikString* GetScheme(CorlibUri* self)
{
    // Called only to raise for a relative URI; the stored string is then returned without building
    // a new one.
    AbsoluteParts(self);
    return self->scheme;
}

DravikString* GetHost(CorlibUri* self)
{
    AbsoluteParts(self);
    return self->host;
}

int32_t GetPort(CorlibUri* self)
{
    return corlib_uri_port(AbsoluteParts(self));
}

DravikString* GetAbsolutePath(CorlibUri* self)
{
    AbsoluteParts(self);
    // The path still has its escapes; GetLocalPath gives the decoded form.
    return self->path;
}

DravikString* GetLocalPath(CorlibUri* self)
{
    return Managed(corlib_uri_local_path(AbsoluteParts(self)));
}

DravikString* GetPathAndQuery(CorlibUri* self)
{
    const CorlibUriParts parts = AbsoluteParts(self);
    return Managed(parts.hasQuery ? parts.path + "?" + parts.query : parts.path);
}

DravikString* GetQuery(CorlibUri* self)
{
    const CorlibUriParts parts = AbsoluteParts(self);
    // An absent query gives an empty string, a present but empty one gives "?".
    return Managed(parts.hasQuery ? "?" + parts.query : std::string());
}

DravikString* GetFragment(CorlibUri* self)
{
    const CorlibUriParts parts = AbsoluteParts(self);
    return Managed(parts.hasFragment ? "#" + parts.fragment : std::string());
}

DravikString* GetUserInfo(CorlibUri* self)
{
    AbsoluteParts(self);
    return self->userInfo;
}

bool GetIsFile(CorlibUri* self)
{
    return AbsoluteParts(self).scheme == "file";
}

// The normalised text of an absolute URI; a relative one as it was given.
DravikString* ToString(CorlibUri* self)
{
    return (self->flags & kAbsolute) ? GetAbsoluteUri(self) : self->originalString;
}

constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kCtor = kPublic | kDravikMethodSpecialName;
constexpr uint32_t kGetter = kPublic | kDravikMethodSpecialName;
constexpr uint32_t kStatic = kPublic | kDravikMethodStatic;
constexpr const char* kString = "System.String";

// The offset is the only link between a managed field and its struct member, so the type named in
// a row must fit the member's C++ type.
const DravikFieldDefinition kUriFields[] = {
    {"m_originalString", kString, offsetof(CorlibUri, originalString), kDravikFieldPrivate},
    {"m_scheme", kString, offsetof(CorlibUri, scheme), kDravikFieldPrivate},
    {"m_userInfo", kString, offsetof(CorlibUri, userInfo), kDravikFieldPrivate},
    {"m_host", kString, offsetof(CorlibUri, host), kDravikFieldPrivate},
    {"m_path", kString, offsetof(CorlibUri, path), kDravikFieldPrivate},
    {"m_query", kString, offsetof(CorlibUri, query), kDravikFieldPrivate},
    {"m_fragment", kString, offsetof(CorlibUri, fragment), kDravikFieldPrivate},
    {"m_port", "System.Int32", offsetof(CorlibUri, port), kDravikFieldPrivate},
    {"m_flags", "System.UInt32", offsetof(CorlibUri, flags), kDravikFieldPrivate},
};
// Rows with the same name are told apart by their parameter text, which has to agree with the
// native function. "System.Uri&" corresponds to the CorlibUri*& parameter through which TryCreate
// hands back its result.
const DravikMethodDefinition kUriMethods[] = {
    {".ctor", "System.Void", kString, kCtor, DravikInstanceThunkFor<&CtorString>},
    {".ctor", "System.Void", "System.String,System.UriKind", kCtor, DravikInstanceThunkFor<&CtorStringKind>},
    {".ctor", "System.Void", "System.Uri,System.String", kCtor, DravikInstanceThunkFor<&CtorBaseString>},
    {".ctor", "System.Void", "System.Uri,System.Uri", kCtor, DravikInstanceThunkFor<&CtorBaseUri>},
    {"TryCreate", "System.Boolean", "System.String,System.UriKind,System.Uri&", kStatic, DravikThunkFor<&TryCreate>},
    {"TryCreate", "System.Boolean", "System.Uri,System.String,System.Uri&", kStatic, DravikThunkFor<&TryCreateBase>},
    {"get_IsAbsoluteUri", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&GetIsAbsoluteUri>},
    {"get_OriginalString", kString, "", kGetter, DravikInstanceThunkFor<&GetOriginalString>},
    {"get_AbsoluteUri", kString, "", kGetter, DravikInstanceThunkFor<&GetAbsoluteUri>},
    {"get_Scheme", kString, "", kGetter, DravikInstanceThunkFor<&GetScheme>},
    {"get_Host", kString, "", kGetter, DravikInstanceThunkFor<&GetHost>},
    {"get_Port", "System.Int32", "", kGetter, DravikInstanceThunkFor<&GetPort>},
    {"get_AbsolutePath", kString, "", kGetter, DravikInstanceThunkFor<&GetAbsolutePath>},
    {"get_LocalPath", kString, "", kGetter, DravikInstanceThunkFor<&GetLocalPath>},
    {"get_PathAndQuery", kString, "", kGetter, DravikInstanceThunkFor<&GetPathAndQuery>},
    {"get_Query", kString, "", kGetter, DravikInstanceThunkFor<&GetQuery>},
    {"get_Fragment", kString, "", kGetter, DravikInstanceThunkFor<&GetFragment>},
    {"get_UserInfo", kString, "", kGetter, DravikInstanceThunkFor<&GetUserInfo>},
    {"get_IsFile", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&GetIsFile>},
    {"ToString", kString, "", kPublic | kDravikMethodVirtual, DravikInstanceThunkFor<&ToString>},
};

constexpr uint32_t kLiteral = kDravikFieldPublic | kDravikFieldStatic | kDravikFieldLiteral;
// Literal fields have no storage, hence offset 0; the last number is the value. Parse and
// TryCreate test against this range, so a new value needs changes there too.
const DravikFieldDefinition kUriKindFields[] = {
    {"RelativeOrAbsolute", "System.UriKind", 0, kLiteral, {}, 0},
    {"Absolute", "System.UriKind", 0, kLiteral, {}, 1},
    {"Relative", "System.UriKind", 0, kLiteral, {}, 2},
};

const DravikClassDefinition kUriClasses[] = {
    {"System", "UriKind", "System.Enum", kDravikClassPublic | kDravikClassSealed | kDravikClassSerializable, 0, kUriKindFields, {}, {}, {},
     nullptr, 0, "System.Int32"},
    {"System", "Uri", nullptr, kDravikClassPublic | kDravikClassSerializable, sizeof(CorlibUri), kUriFields, kUriMethods},
};
} // namespace

CorlibUri* corlib_uri_new(const CorlibUriParts& parts, DravikString* original)
{
    // The class is looked up by name, so corlib_register_uri must have run before. No managed
    // constructor is called; Store fills every field instead.
    auto* uri = reinterpret_cast<CorlibUri*>(dravik_object_new(dravik_class_from_name(dravik_get_corlib(), "System", "Uri")));
    if (uri != nullptr)
        Store(uri, parts, original != nullptr ? original : Managed(corlib_uri_text(parts)));
    // Null when no object could be created, which the TryCreate functions report as false.
    return uri;
}

CorlibUriParts corlib_uri_get_parts(const CorlibUri* uri)
{
    // The reverse of Store, for relative URIs as well. The pointer is read without a test, so
    // callers check for null first. The stored parts are already normalised and are not parsed
    // again.
    CorlibUriParts parts;
    parts.absolute = (uri->flags & kAbsolute) != 0;
    parts.hasAuthority = (uri->flags & kHasAuthority) != 0;
    parts.hasUserInfo = (uri->flags & kHasUserInfo) != 0;
    parts.hasQuery = (uri->flags & kHasQuery) != 0;
    parts.hasFragment = (uri->flags & kHasFragment) != 0;
    parts.scheme = dravik_string_to_utf8(uri->scheme);
    parts.userInfo = dravik_string_to_utf8(uri->userInfo);
    parts.host = dravik_string_to_utf8(uri->host);
    parts.port = uri->port;
    parts.path = dravik_string_to_utf8(uri->path);
    parts.query = dravik_string_to_utf8(uri->query);
    parts.fragment = dravik_string_to_utf8(uri->fragment);
    return parts;
}

void corlib_register_uri(DravikImage* corlib)
{
    dravik_image_add_classes(corlib, kUriClasses);
}

#include "Scripts/Networking/WebRequestUtils.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibEncoding.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegex.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibUri.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikObject.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace VorlaNetworkingScripts
{
namespace
{
// A parsed URI with the text its OriginalString gives: the text parsed, or
// for a resolved reference the text of the result.
struct ParsedUri
{
    CorlibUriParts parts;
    std::string original;
};

// The reference text resolved against the base, as new Uri(base, text) makes it.
std::optional<ParsedUri> Resolved(const CorlibUriParts& base, std::string_view reference, std::string* error)
{
    ParsedUri resolved;
    if (!corlib_uri_resolve_text(base, reference, &resolved.parts, error))
        return std::nullopt;
    resolved.original = corlib_uri_text(resolved.parts);
    return resolved;
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(text[i]) != LowerAscii(prefix[i]))
            return false;
    return true;
}

bool IsBareHostName(std::string_view url)
{
    static const std::shared_ptr<const CorlibCompiledRegex> pattern = corlib_regex_compile(kHostNamePattern, kCorlibRegexNone, nullptr);
    if (pattern == nullptr)
        return false;
    const std::u16string chars = corlib_encoding_utf8_chars(reinterpret_cast<const uint8_t*>(url.data()), url.size());
    return corlib_regex_is_match(*pattern, chars);
}

// The text without the spaces and control characters around it, which the
// URI parser drops.
std::string_view TrimmedAsParsed(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

std::string MakeUriString(const ParsedUri& targetUri, std::string_view targetUrl, bool prependProtocol)
{
    const bool escaped = targetUrl.find(kPercentEscape) != std::string_view::npos;
    // The file transport reads paths as they are: its URLs arrive decoded.
    if (HasFileUrlPrefix(targetUrl))
        return escaped ? URLDecode(targetUrl) : std::string(targetUrl);
    if (escaped)
        return targetUri.original;
    const CorlibUriParts& uri = targetUri.parts;
    const size_t schemeLength = uri.scheme.size();
    // "mailto:x" and the like keep their form instead of gaining "//". The
    // character is looked for where the parser read it: counted in a text
    // with a leading space, " http://h/a" would lose its host as "http:/a".
    const std::string_view parsed = TrimmedAsParsed(targetUrl);
    if (!prependProtocol && parsed.size() >= schemeLength + 2 && parsed[schemeLength + 1] != '/')
    {
        // A path that dot-segment removal left beginning with "//" would read back as an authority.
        const bool ambiguous = !uri.hasAuthority && uri.path.rfind("//", 0) == 0;
        std::string text = uri.scheme + ":" + (ambiguous ? "/." : "") + uri.path;
        if (uri.hasQuery)
            text += "?" + uri.query;
        if (uri.hasFragment)
            text += "#" + uri.fragment;
        return text;
    }
    return corlib_uri_text(uri);
}
} // namespace

bool HasFileUrlPrefix(std::string_view url)
{
    return StartsWithIgnoringCase(url, kFileUrlPrefix);
}

bool ByteSubArrayEquals(std::string_view bytes, size_t index, std::string_view sub)
{
    if (index > bytes.size() || bytes.size() - index < sub.size())
        return false;
    return bytes.compare(index, sub.size(), sub) == 0;
}

namespace
{
bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
} // namespace

uint8_t Hex2Byte(std::string_view bytes, size_t offset)
{
    uint8_t value = 0;
    for (size_t i = offset; i < offset + 2; ++i)
    {
        const char c = bytes[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return '?';
        value = uint8_t(value * 16 + digit);
    }
    return value;
}

std::string Decode(std::string_view bytes, uint8_t escape, std::string_view space)
{
    std::string decoded;
    decoded.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (!space.empty() && ByteSubArrayEquals(bytes, i, space))
        {
            decoded += ' ';
            i += space.size() - 1;
        }
        else if (uint8_t(bytes[i]) == escape && i + 2 < bytes.size())
        {
            decoded += char(Hex2Byte(bytes, i + 1));
            i += 2;
        }
        else
            decoded += bytes[i];
    }
    return decoded;
}

std::string URLDecode(std::string_view bytes)
{
    const char space[] = {char(kUrlSpaceByte)};
    return Decode(bytes, kUrlEscapeByte, std::string_view(space, 1));
}

bool MakeInitialUrl(std::string_view targetUrlIn, std::string_view localUrl, std::string* out, std::string* error)
{
    CorlibUriParts localUri;
    if (!corlib_uri_parse(localUrl, CorlibUriKind::Absolute, &localUri, error))
        return false;
    std::string targetUrl(targetUrlIn);
    std::optional<ParsedUri> targetUri;
    bool prependProtocol = false;
    if (!targetUrl.empty() && targetUrl[0] == '/')
    {
        targetUri = Resolved(localUri, targetUrl, error);
        if (!targetUri)
            return false;
        prependProtocol = true;
    }
    else if (IsBareHostName(targetUrl))
    {
        targetUrl = localUri.scheme + kSchemeSeparator + targetUrl;
        prependProtocol = true;
    }

    std::optional<std::string> formatError;
    if (!targetUri && (targetUrl.empty() || targetUrl[0] != '.'))
    {
        CorlibUriParts absolute;
        std::string message;
        if (corlib_uri_parse(targetUrl, CorlibUriKind::Absolute, &absolute, &message))
            targetUri = ParsedUri{absolute, targetUrl};
        else
            formatError = message;
    }
    if (!targetUri)
    {
        std::string message;
        targetUri = Resolved(localUri, targetUrl, &message);
        if (!targetUri)
        {
            *error = formatError ? *formatError : message;
            return false;
        }
        prependProtocol = true;
    }
    *out = MakeUriString(*targetUri, targetUrl, prependProtocol);
    return true;
}

bool RedirectTo(std::string_view baseUri, std::string_view redirectUri, std::string* out, std::string* error)
{
    const CorlibUriKind kind = !redirectUri.empty() && redirectUri[0] == '/' ? CorlibUriKind::Relative : CorlibUriKind::RelativeOrAbsolute;
    CorlibUriParts redirect;
    if (!corlib_uri_parse(redirectUri, kind, &redirect, error))
        return false;
    if (redirect.absolute)
    {
        *out = corlib_uri_text(redirect);
        return true;
    }
    CorlibUriParts base, target;
    if (!corlib_uri_parse(baseUri, CorlibUriKind::Absolute, &base, error) || !corlib_uri_resolve(base, redirect, &target, error))
        return false;
    *out = corlib_uri_text(target);
    return true;
}

// ---- Script classes ----

namespace
{
std::string_view BytesOf(DravikArray* array)
{
    dravik_raise_if_null(reinterpret_cast<DravikObject*>(array));
    return std::string_view(dravik_array_data<char>(array), dravik_array_length(array));
}

DravikArray* NewByteArray(std::string_view bytes)
{
    static DravikClass* const byteClass = dravik_class_from_name(dravik_get_corlib(), "System", "Byte");
    DravikArray* array = dravik_array_new(byteClass, uint32_t(bytes.size()));
    if (array != nullptr && !bytes.empty())
        std::copy(bytes.begin(), bytes.end(), dravik_array_data<char>(array));
    return array;
}

[[noreturn]] void RaiseUriFormat(const std::string& message)
{
    dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "UriFormatException", message.c_str()));
}

DravikString* ScriptMakeInitialUrl(DravikString* targetUrl, DravikString* localUrl)
{
    std::string made, error;
    if (!MakeInitialUrl(dravik_string_to_utf8(targetUrl), dravik_string_to_utf8(localUrl), &made, &error))
        RaiseUriFormat(error);
    return dravik_string_new_len(made.data(), made.size());
}

DravikString* ScriptMakeUriString(CorlibUri* targetUri, DravikString* targetUrl, bool prependProtocol)
{
    dravik_raise_if_null(reinterpret_cast<DravikObject*>(targetUri));
    const ParsedUri uri{corlib_uri_get_parts(targetUri), dravik_string_to_utf8(targetUri->originalString)};
    const std::string made = MakeUriString(uri, dravik_string_to_utf8(targetUrl), prependProtocol);
    return dravik_string_new_len(made.data(), made.size());
}

DravikString* ScriptRedirectTo(DravikString* baseUri, DravikString* redirectUri)
{
    std::string target, error;
    if (!RedirectTo(dravik_string_to_utf8(baseUri), dravik_string_to_utf8(redirectUri), &target, &error))
        RaiseUriFormat(error);
    return dravik_string_new_len(target.data(), target.size());
}

DravikArray* ScriptURLDecode(DravikArray* bytes)
{
    return NewByteArray(URLDecode(BytesOf(bytes)));
}

DravikArray* ScriptDecode(DravikArray* bytes, uint8_t escape, DravikArray* space)
{
    return NewByteArray(Decode(BytesOf(bytes), escape, BytesOf(space)));
}

uint8_t ScriptHex2Byte(DravikArray* bytes, int32_t offset)
{
    const std::string_view view = BytesOf(bytes);
    // Read digit by digit as the script form indexes: a bad first digit answers before the second is read.
    for (int64_t i = offset; i < int64_t(offset) + 2; ++i)
    {
        if (i < 0 || i >= int64_t(view.size()))
            dravik_raise_exception(dravik_get_exception_index_out_of_range());
        if (!IsHexDigit(view[size_t(i)]))
            return '?';
    }
    return Hex2Byte(view, size_t(offset));
}

bool ScriptByteSubArrayEquals(DravikArray* bytes, int32_t index, DravikArray* sub)
{
    const std::string_view view = BytesOf(bytes);
    const std::string_view part = BytesOf(sub);
    if (int64_t(view.size()) - index < int64_t(part.size()))
        return false;
    if (index < 0)
    {
        if (!part.empty())
            dravik_raise_exception(dravik_get_exception_index_out_of_range());
        return true;
    }
    return ByteSubArrayEquals(view, size_t(index), part);
}

DravikObject* ScriptDefaultEncoding()
{
    static DravikMethod* const ascii =
        dravik_class_get_method_from_name(dravik_class_from_name(dravik_get_corlib(), "System.Text", "Encoding"), "get_ASCII", 0);
    return dravik_runtime_invoke(ascii, nullptr, nullptr, nullptr);
}

constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kStaticClass = kDravikClassPublic | kDravikClassSealed | kDravikClassAbstract;

const DravikMethodDefinition kWebRequestUtilsMethods[] = {
    {"MakeInitialUrl", "System.String", "System.String,System.String", kPublicStatic, DravikThunkFor<&ScriptMakeInitialUrl>},
    {"MakeUriString", "System.String", "System.Uri,System.String,System.Boolean", kPublicStatic, DravikThunkFor<&ScriptMakeUriString>},
    {"RedirectTo", "System.String", "System.String,System.String", kPublicStatic, DravikThunkFor<&ScriptRedirectTo>},
};
const DravikMethodDefinition kTranscoderMethods[] = {
    {"URLDecode", "System.Byte[]", "System.Byte[]", kPublicStatic, DravikThunkFor<&ScriptURLDecode>},
    {"Decode", "System.Byte[]", "System.Byte[],System.Byte,System.Byte[]", kPublicStatic, DravikThunkFor<&ScriptDecode>},
    {"Hex2Byte", "System.Byte", "System.Byte[],System.Int32", kPublicStatic, DravikThunkFor<&ScriptHex2Byte>},
    {"ByteSubArrayEquals", "System.Boolean", "System.Byte[],System.Int32,System.Byte[]", kPublicStatic,
     DravikThunkFor<&ScriptByteSubArrayEquals>},
};
const DravikMethodDefinition kFormMethods[] = {
    {"get_DefaultEncoding", "System.Text.Encoding", "", kPublicStatic | kDravikMethodSpecialName, DravikThunkFor<&ScriptDefaultEncoding>},
};

const DravikClassDefinition kUtilsClasses[] = {
    {"VorlaEngineInternal", "WebRequestUtils", nullptr, kStaticClass, sizeof(DravikObject), {}, kWebRequestUtilsMethods},
    {"VorlaEngine", "WWWTranscoder", nullptr, kStaticClass, sizeof(DravikObject), {}, kTranscoderMethods},
    {"VorlaEngine", "WWWForm", nullptr, kDravikClassPublic | kDravikClassSealed, sizeof(DravikObject), {}, kFormMethods},
};
} // namespace

std::span<const DravikClassDefinition> GetWebRequestUtilsScriptClasses()
{
    return kUtilsClasses;
}
} // namespace VorlaNetworkingScripts

#pragma once
// The URL helpers of the web-request scripts: the text a request's url
// setter stores (MakeInitialUrl), the target of a redirect (RedirectTo) and
// the URL decoding of WWWTranscoder. The plain functions work on UTF-8 text
// and bytes so native callers and the fuzzers need no managed object; the
// script classes WebRequestUtils, WWWTranscoder and WWWForm wrap them.
// Any thread for the plain functions.

#include "Platform/ManagedRuntime/DravikMetadata.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace VorlaNetworkingScripts
{
// The base a script request's URL is resolved against.
constexpr const char* kLocalBaseUrl = "http://localhost/";
// Bare host names (with an optional port and path) get the base's scheme.
constexpr const char16_t* kHostNamePattern = u"^(localhost|[\\w-]+(\\.[\\w-]+)+)(:\\d+)?(/.*)?$";
constexpr const char* kSchemeSeparator = "://";
// What the file transport accepts, compared ignoring letter case.
constexpr const char* kFileUrlPrefix = "file://";
constexpr char kPercentEscape = '%';

constexpr uint8_t kUrlEscapeByte = 37;   // '%'
constexpr uint8_t kUrlSpaceByte = 43;    // '+'

// Whether the URL begins with kFileUrlPrefix, letter case ignored.
bool HasFileUrlPrefix(std::string_view url);

// WWWTranscoder's byte helpers.
// false when fewer than sub.size() bytes remain at index.
bool ByteSubArrayEquals(std::string_view bytes, size_t index, std::string_view sub);
// Two hex digits at offset (both inside bytes); '?' (63) at the first other character.
uint8_t Hex2Byte(std::string_view bytes, size_t offset);
// Each occurrence of space becomes ' '; escape followed by two characters
// becomes Hex2Byte of them; everything else is copied.
std::string Decode(std::string_view bytes, uint8_t escape, std::string_view space);
std::string URLDecode(std::string_view bytes);

// The text the url setter stores for targetUrl against localUrl; false with
// the URI parser's message in *error when neither reading of it parses.
bool MakeInitialUrl(std::string_view targetUrl, std::string_view localUrl, std::string* out, std::string* error);
// The absolute target of a redirect's location against the request's URL;
// false with the parser's message when either does not parse.
bool RedirectTo(std::string_view baseUri, std::string_view redirectUri, std::string* out, std::string* error);

std::span<const DravikClassDefinition> GetWebRequestUtilsScriptClasses();
} // namespace VorlaNetworkingScripts

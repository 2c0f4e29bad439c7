#pragma once

// System.Uri: URI references as RFC 3986 reads them, their normalised text and
// reference resolution. The parser and the resolution are plain functions on
// UTF-8 text so native code (and the fuzzers) can call them without a managed
// object; the managed class keeps the same parts in its fields. Any thread.

#include "Platform/ManagedRuntime/DravikObject.h"

#include <cstddef>
#include <string>
#include <string_view>

// System.UriKind as the class library numbers it.
enum class CorlibUriKind : int32_t
{
    RelativeOrAbsolute = 0,
    Absolute = 1,
    Relative = 2,
};

// One parsed reference. The texts are escaped as the normalised form writes
// them (characters that need it percent-encoded, escapes in upper case,
// escapes of unreserved characters decoded) and carry no delimiters.
struct CorlibUriParts
{
    bool absolute = false;
    bool hasAuthority = false;
    bool hasUserInfo = false;
    bool hasQuery = false;
    bool hasFragment = false;
    std::string scheme;      // lower case
    std::string userInfo;
    std::string host;        // lower case; an IP literal keeps its brackets
    int32_t port = -1;       // the port the text gives, -1 when none
    std::string path;
    std::string query;
    std::string fragment;
};

// Parses text of that kind. False, with the message of UriFormatException in
// *error, when it is no such reference. Surrounding spaces and control
// characters are dropped; an absolute reference gets its path's dot segments
// removed.
bool corlib_uri_parse(std::string_view utf8, CorlibUriKind kind, CorlibUriParts* out, std::string* error);
// The target of reference against an absolute base (resolution of references,
// with the backward-compatible reading of "http:g" against an http base).
// False, with the message in *error, when the target would lack a host its
// scheme needs ("//" against an http base).
bool corlib_uri_resolve(const CorlibUriParts& base, const CorlibUriParts& reference, CorlibUriParts* target, std::string* error);
// Parses reference text and resolves it; false with the message of
// UriFormatException. The text may lack the host its scheme needs when the
// target gets one ("http:g").
bool corlib_uri_resolve_text(const CorlibUriParts& base, std::string_view reference, CorlibUriParts* target, std::string* error);
// The reference written out: for an absolute one the text of AbsoluteUri
// (the scheme's default port left out).
std::string corlib_uri_text(const CorlibUriParts& parts);
// The port of an absolute URI: the one given, else the scheme's default, else -1.
int32_t corlib_uri_port(const CorlibUriParts& parts);
// Percent escapes decoded to their bytes; '%' not followed by two hex digits stays.
std::string corlib_uri_unescape(std::string_view text);
// The path unescaped; a file URI with a host other than "localhost" names it
// first ("//host/path").
std::string corlib_uri_local_path(const CorlibUriParts& parts);

// The managed System.Uri. The parts live in managed strings; the flags say
// which are present.
struct CorlibUri
{
    DravikObject header;
    DravikString* originalString;
    DravikString* scheme;
    DravikString* userInfo;
    DravikString* host;
    DravikString* path;
    DravikString* query;
    DravikString* fragment;
    int32_t port;
    uint32_t flags;
};
static_assert(offsetof(CorlibUri, originalString) == 16);
static_assert(offsetof(CorlibUri, port) == 72);

// A new System.Uri holding the parts; original is what OriginalString gives.
CorlibUri* corlib_uri_new(const CorlibUriParts& parts, DravikString* original);
CorlibUriParts corlib_uri_get_parts(const CorlibUri* uri);

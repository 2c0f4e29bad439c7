#pragma once
// An error as the media calls report it: a description and, when known, the
// reason. Texts never quote the URL of the asset.

#include <memory>
#include <string>

namespace avfoundation
{
struct AVError
{
    int code = 0;
    std::string localizedDescription;
    std::string localizedFailureReason;
};
typedef std::shared_ptr<const AVError> AVErrorRef;

AVErrorRef MakeError(int code, const std::string& description, const std::string& reason = std::string());
} // namespace avfoundation

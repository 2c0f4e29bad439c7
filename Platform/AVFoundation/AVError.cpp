/*
 * Builds an error and returns it as a shared pointer to const, so its holders can read but not
 * change it.
 */
#include "Platform/AVFoundation/AVError.h"

namespace avfoundation
{
AVErrorRef MakeError(int code, const std::string& description, const std::string& reason)
{
    std::shared_ptr<AVError> error = std::make_shared<AVError>();
    error->code = code;
    error->localizedDescription = description;
    error->localizedFailureReason = reason;
    return error;
}
} // namespace avfoundation

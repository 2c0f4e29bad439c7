#pragma once
// The script "PhotoGallery": saves a texture into an album of the photo
// library through internal calls to the platform's library.
// PhotoGallery.SaveImageToGallery(texture, album, fileName, callback) asks
// for access (refused: nothing is saved and the callback is not called),
// encodes the texture through the image conversion module (JPEG for a name
// ending ".jpg" or ".jpeg", any case; PNG otherwise), adds it to the album
// (a name already there gets " (2)", " (3)" before its extension) and logs
// "PhotoGallery: saved FILE". The callback, which may be null, then gets
// (true, FILE) or, when nothing could be written, (false, the reason).
// Main thread.

#include <span>

struct DravikClassDefinition;

namespace App
{
// Enters the native side of the class's internal calls; any time before
// the first call, more than once is harmless.
void RegisterPhotoGalleryInternalCalls();

std::span<const DravikClassDefinition> GetPhotoGalleryScriptClasses();
} // namespace App

#pragma once
// Texture copies on the device that keep CPU-side pixels in step where both
// textures hold them. Every argument error is logged with a message that
// begins "Graphics.CopyTexture" and returns false without side effects.
// "Element" is a cube face, an array slice or 0 for a plain texture. Main
// thread.

class Texture;

// The whole texture (every element and mip).
bool CopyTexture(Texture* source, Texture* destination);
// Every mip of one element.
bool CopyTexture(Texture* source, int sourceElement, Texture* destination, int destinationElement);
// One mip of one element.
bool CopyTexture(Texture* source, int sourceElement, int sourceMip, Texture* destination, int destinationElement,
                 int destinationMip);
// A rectangle of one mip of one element.
bool CopyTexture(Texture* source, int sourceElement, int sourceMip, int sourceX, int sourceY, int sourceWidth,
                 int sourceHeight, Texture* destination, int destinationElement, int destinationMip, int destinationX,
                 int destinationY);

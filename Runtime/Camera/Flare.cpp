/*
 * Moves a flare asset's fields through transfer templates, so reading and writing share one field
 * order; the element array is handed over whole and its entries go through FlareElement::Transfer.
 */
#include "Runtime/Camera/Flare.h"

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"
#include "Runtime/Serialize/TransferFunctions.h"

template<class TransferFunction>
void FlareElement::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(imageIndex, "m_ImageIndex");
    transfer.Transfer(position, "m_Position");
    transfer.Transfer(size, "m_Size");
    transfer.Transfer(color, "m_Color");
    transfer.Transfer(useLightColor, "m_UseLightColor");
    transfer.Transfer(rotate, "m_Rotate");
    transfer.Transfer(zoom, "m_Zoom");
    transfer.Transfer(fade, "m_Fade");
    // The four flags above take one byte each, so the stream is realigned before whatever follows
    // the element.
    transfer.Align();
}

Flare::Flare(MemLabelId label, ObjectCreationMode mode) : Super(label, mode), m_Elements(label)
{
}

Flare::~Flare()
{
}

template<class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Elements, "m_Elements");
    transfer.Transfer(m_Texture, "m_FlareTexture");
    transfer.Transfer(m_TextureLayout, "m_TextureLayout");
    transfer.Transfer(m_UseFog, "m_UseFog");
    // The fog flag is a single byte, so the stream is realigned after it.
    transfer.Align();
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Flare)
// Our own class: no class of the stored formats we read has this ID.
VORLA_IMPLEMENT_REGISTER_CLASS(Flare, 88010, "", kNoClassCallbacks)

/*
 * Shows a string as a mesh in the scene. Each setter stores its value and calls ApplyToMesh, which
 * has TextMeshGeneratorImpl lay out the text, copies the outcome scaled and placed into a mesh of
 * the component's own, and gives that to the MeshRenderer on the same GameObject. Loading ends in
 * the same call when there is a GameObject. The component's mesh is remembered by instance ID,
 * made on first need by GetMesh and destroyed in MainThreadCleanup.
 */
#include "Runtime/TextRendering/TextMesh.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"

namespace TextRenderingPrivate
{
TextMesh::TextMesh(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_Text(kMemFont), m_OffsetZ(0.0f), m_CharacterSize(1.0f), m_LineSpacing(1.0f), m_Anchor(0),
      m_Alignment(0), m_TabSize(4.0f), m_FontSize(0), m_FontStyle(0), m_RichText(true),
      m_Color(255, 255, 255, 255), m_MeshInstanceID(0)
{
}

TextMesh::~TextMesh()
{
}

// On the main thread before the memory goes (which may happen later on the
// batch-delete thread), and only while the mesh still exists.
void TextMesh::MainThreadCleanup()
{
    Super::MainThreadCleanup();
    if (Mesh* mesh = dynamic_pptr_cast<Mesh>(InstanceIDToObject(m_MeshInstanceID)))
        DestroySingleObject(mesh);
    // With the ID cleared, a second cleanup finds nothing to destroy.
    m_MeshInstanceID = 0;
}

// Repeats the constructor's defaults, so the two must be changed together. The text, the font and
// the mesh ID are left alone, and the mesh is not rebuilt here.
void TextMesh::Reset()
{
    Super::Reset();
    m_OffsetZ = 0.0f;
    m_CharacterSize = 1.0f;
    m_LineSpacing = 1.0f;
    m_Anchor = 0;
    m_Alignment = 0;
    m_TabSize = 4.0f;
    m_FontSize = 0;
    m_FontStyle = 0;
    m_RichText = true;
    m_Color = ColorRGBA32(255, 255, 255, 255);
}

// The names identify the stored fields, so renaming one cuts it off from existing data. The mesh
// ID is not transferred; a loaded object builds its own mesh.
template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    // Pads after the single-byte bool so that the font reference starts on an aligned position.
    // Reading and writing both pass through here and stay in step.
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(TextMesh)
VORLA_IMPLEMENT_REGISTER_CLASS(TextMesh, 901, "TextRendering", kNoClassCallbacks)

void TextMesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (GetGameObjectPtr() != nullptr)
        ApplyToMesh();
}

// Looking the mesh up by ID means that one destroyed elsewhere is noticed and replaced instead of
// being used through a stale pointer.
Mesh* TextMesh::GetMesh()
{
    Mesh* mesh = dynamic_pptr_cast<Mesh>(InstanceIDToObject(m_MeshInstanceID));
    if (mesh == nullptr)
    {
        mesh = CreateTextMesh(false);
        m_MeshInstanceID = mesh->GetInstanceID();
    }
    return mesh;
}

// Falls back to the built-in font when none is set or the set one no longer resolves. The result
// is null only if that is missing too.
TextRendering::Font* TextMesh::GetFont() const
{
    if (TextRendering::Font* font = dynamic_pptr_cast<TextRendering::Font>(InstanceIDToObject(m_Font.GetInstanceID())))
        return font;
    FontImpl* builtin = GetBuiltinFontImpl();
    return builtin != nullptr ? &builtin->GetFont() : nullptr;
}

void TextMesh::ApplyToMesh()
{
    Mesh* mesh = GetMesh();
    TextRendering::Font* font = GetFont();
    // Without a font the mesh keeps its earlier content and the renderer is not touched.
    if (font == nullptr)
        return;
    UTF16String text(m_Text.c_str(), kMemTempAlloc);
    // Character size and z offset are not part of the layout; they enter only through the matrix
    // below.
    TextMeshGeneratorImpl* entry = TextMeshGeneratorImpl::Get(text, &font->GetImpl(), m_Anchor, m_Alignment, 0.0f,
                                                              m_TabSize, m_LineSpacing, m_RichText, false, m_Color,
                                                              1.0f, m_FontSize, m_FontStyle);
    const Rectf& bounds = entry->GetBounds();
    Vector2f offset = entry->GetTextOffset(Rectf(0.0f, 0.0f, -bounds.width, 2.0f * bounds.height));
    float x = offset.x;
    // Moves the origin by the alignment: with bounds 80 wide, 1 adds 40, 2 adds 80 and any other
    // value nothing.
    if (m_Alignment == 1)
        x += bounds.width * 0.5f;
    else if (m_Alignment == 2)
        x += bounds.width;
    // One factor from layout units to object units. If the pixel scale is 0.1 and the character
    // size 2, k is 0.2 and an x of 40 lands at 8.
    const float k = font->GetImpl().m_PixelScale * m_CharacterSize;
    Matrix4x4f matrix;
    // The translation is set before the scale, so points are scaled first and then moved. That is
    // why x and y are multiplied by k here, while m_OffsetZ is already in object units.
    matrix.SetTranslate(Vector3f(x * k, offset.y * k, m_OffsetZ));
    // The negative factor mirrors y.
    matrix.Scale(Vector3f(k, -k, k));
    if (entry->GetMesh() != nullptr)
    {
        mesh->CopyTransformed(*entry->GetMesh(), matrix);
        AABB transformed;
        // The bounds must go through the same matrix as the vertices, or they would not enclose
        // the copied text.
        TransformAABB(entry->GetMesh()->GetLocalAABB(), matrix, transformed);
        mesh->SetBounds(transformed);
    }
    if (GameObject* go = GetGameObjectPtr())
    {
        // A renderer is optional. As it is assigned on every rebuild, one added later gets the
        // mesh at the next change.
        if (MeshRenderer* renderer = go->QueryComponent<MeshRenderer>())
            renderer->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
    }
}

// The rebuild happens at once, so several setters in a row lay the text out several times.
void TextMesh::SetText(const core::string& text)
{
    m_Text = text;
    ApplyToMesh();
}

void TextMesh::SetFont(PPtr<TextRendering::Font> font)
{
    m_Font = font;
    ApplyToMesh();
}

void TextMesh::SetCharacterSize(float size)
{
    m_CharacterSize = size;
    ApplyToMesh();
}

void TextMesh::SetAnchor(int anchor)
{
    // The field has 16 bits and the value is not checked against the range of anchors.
    m_Anchor = int16_t(anchor);
    ApplyToMesh();
}

void TextMesh::SetAlignment(int alignment)
{
    m_Alignment = int16_t(alignment);
    ApplyToMesh();
}

void TextMesh::SetOffsetZ(float z)
{
    m_OffsetZ = z;
    ApplyToMesh();
}

void TextMesh::SetLineSpacing(float spacing)
{
    m_LineSpacing = spacing;
    ApplyToMesh();
}

void TextMesh::SetTabSize(float size)
{
    m_TabSize = size;
    ApplyToMesh();
}

void TextMesh::SetFontSize(int size)
{
    m_FontSize = size;
    ApplyToMesh();
}

void TextMesh::SetFontStyle(int style)
{
    m_FontStyle = style;
    ApplyToMesh();
}

// The colour is an input of the layout call, so a new one needs a rebuild as well.
void TextMesh::SetColor(ColorRGBA32 color)
{
    m_Color = color;
    ApplyToMesh();
}

void TextMesh::SetRichText(bool rich)
{
    m_RichText = rich;
    ApplyToMesh();
}
} // namespace TextRenderingPrivate

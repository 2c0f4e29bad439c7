#!/usr/bin/env python3
"""Writes the stored form of a rich-text component to stdout, little endian:
an object reference is a 4-byte file ID and an 8-byte path ID, a bool one
byte padded to 4, a string its UTF-8 byte count, the bytes and padding to 4,
an array its element count, colours and vectors their floats, a Color32 its
four bytes. The graphic's fields come first, then the text's in their order."""
import struct
import sys

out = bytearray()


def pad():
    while len(out) % 4:
        out.append(0)


def ref():
    out.extend(struct.pack('<iq', 0, 0))


def boolean(v):
    out.extend(struct.pack('<?', v))
    pad()


def string(s):
    b = s.encode('utf-8')
    out.extend(struct.pack('<i', len(b)))
    out.extend(b)
    pad()


def i32(v):
    out.extend(struct.pack('<i', v))


def f32(*v):
    out.extend(struct.pack('<%df' % len(v), *v))


def rgba32(*v):
    out.extend(struct.pack('<4B', *v))


# Graphic and maskable graphic.
ref()                                   # m_Material
f32(0.5, 0.25, 1.0, 1.0)                # m_Color
boolean(True)                           # m_RaycastTarget
boolean(True)                           # m_Maskable
i32(0)                                  # m_OnCullStateChanged: no persistent calls
string('VorlaEngine.UI.MaskableGraphic+CullStateChangedEvent, VorlaEngine.UI')

# The text.
string('21.5\u00b0C')                   # m_text
boolean(False)                          # m_isRightToLeft
ref()                                   # m_fontAsset
ref()                                   # m_sharedMaterial
i32(0)                                  # m_fontSharedMaterials
ref()                                   # m_fontMaterial
i32(0)                                  # m_fontMaterials
rgba32(10, 20, 30, 255)                 # m_fontColor32
f32(0.1, 0.2, 0.3, 1.0)                 # m_fontColor
boolean(True)                           # m_enableVertexGradient
f32(1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 1)   # m_fontColorGradient
ref()                                   # m_fontColorGradientPreset
ref()                                   # m_spriteAsset
boolean(True)                           # m_tintAllSprites
boolean(False)                          # m_overrideHtmlColors
rgba32(1, 2, 3, 4)                      # m_faceColor
rgba32(5, 6, 7, 8)                      # m_outlineColor
f32(24.0, 20.0)                         # m_fontSize, m_fontSizeBase
i32(700)                                # m_fontWeight
boolean(True)                           # m_enableAutoSizing
f32(10.0, 40.0)                         # m_fontSizeMin, m_fontSizeMax
i32(2)                                  # m_fontStyle
i32(5)                                  # m_textAlignment, in the former numbering
boolean(False)                          # m_isAlignmentEnumConverted
f32(1.5, 2.5, -3.0, 4.0, 5.0, 6.0)      # character, word, line spacing, line max, paragraph, width adjustment
boolean(True)                           # m_enableWordWrapping
f32(0.25)                               # m_wordWrappingRatios
i32(3)                                  # m_overflowMode
i32(7)                                  # m_firstOverflowCharacterIndex
ref()                                   # m_linkedTextComponent
for v in (False, True, True, False, True, False, False, True, True, True, False):
    boolean(v)                          # linked .. m_ignoreCulling
i32(1)                                  # m_horizontalMapping
i32(2)                                  # m_verticalMapping
f32(0.75)                               # m_uvLineOffset
i32(1)                                  # m_geometrySortingOrder
i32(3)                                  # m_firstVisibleCharacter
boolean(False)                          # m_useMaxVisibleDescender
i32(2)                                  # m_pageToDisplay
f32(1.0, 2.0, 3.0, 4.0)                 # m_margin
boolean(True)                           # m_havePropertiesChanged
boolean(False)                          # m_isUsingLegacyAnimationComponent
boolean(True)                           # m_isVolumetricText
ref()                                   # m_spriteAnimator
boolean(True)                           # m_isInputParsingRequired
i32(3)                                  # m_inputSource
sys.stdout.buffer.write(bytes(out))

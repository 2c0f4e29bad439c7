#!/usr/bin/env python3
"""Writes the stored form of a rich-text component to stdout, little endian,
from the component's list of stored fields: an object reference is a 4-byte
file ID and an 8-byte path ID, a bool one byte padded to 4, a string its
UTF-8 byte count, the bytes and padding to 4, an array its element count,
colours and vectors their floats, a Color32 its four bytes, a serializable
class its own stored fields in their order. The graphic's fields come first,
then the text's."""
import struct
import sys

out = bytearray()


def pad():
    while len(out) % 4:
        out.append(0)


def write(kind, value):
    if kind == 'ref':
        out.extend(struct.pack('<iq', 0, 0))
    elif kind == 'bool':
        out.extend(struct.pack('<?', value))
        pad()
    elif kind == 'string':
        b = value.encode('utf-8')
        out.extend(struct.pack('<i', len(b)))
        out.extend(b)
        pad()
    elif kind in ('int', 'array'):          # an empty array is its count, 0
        out.extend(struct.pack('<i', value))
    elif kind == 'float':
        out.extend(struct.pack('<f', value))
    elif kind in ('color', 'vector4', 'gradient'):
        out.extend(struct.pack('<%df' % len(value), *value))
    elif kind == 'color32':
        out.extend(struct.pack('<4B', *value))
    elif kind == 'class':
        for field_kind, field_value in value:
            write(field_kind, field_value)
    else:
        raise ValueError(kind)


GRAPHIC = [
    ('m_Material', 'ref', None),
    ('m_Color', 'color', (0.5, 0.25, 1.0, 1.0)),
    ('m_RaycastTarget', 'bool', True),
    ('m_Maskable', 'bool', True),
    ('m_OnCullStateChanged', 'class', [('int', 0),   # no persistent calls
                                       ('string', 'VorlaEngine.UI.MaskableGraphic+CullStateChangedEvent, VorlaEngine.UI')]),
]

# The layout result stored with the text: its owner and its counts (the
# record arrays are plain value records, not stored).
TEXT_INFO = [
    ('ref', None),   # textComponent
    ('int', 11),     # characterCount
    ('int', 1),      # spriteCount
    ('int', 2),      # spaceCount
    ('int', 3),      # wordCount
    ('int', 0),      # linkCount
    ('int', 1),      # lineCount
    ('int', 1),      # pageCount
    ('int', 2),      # materialCount
]

TEXT = [
    ('m_text', 'string', '21.5\u00b0C'),
    ('m_isRightToLeft', 'bool', False),
    ('m_fontAsset', 'ref', None),
    ('m_sharedMaterial', 'ref', None),
    ('m_fontSharedMaterials', 'array', 0),
    ('m_fontMaterial', 'ref', None),
    ('m_fontMaterials', 'array', 0),
    ('m_fontColor32', 'color32', (10, 20, 30, 255)),
    ('m_fontColor', 'color', (0.1, 0.2, 0.3, 1.0)),
    ('m_enableVertexGradient', 'bool', True),
    # top left, top right, bottom left, bottom right
    ('m_fontColorGradient', 'gradient', (1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 1)),
    ('m_fontColorGradientPreset', 'ref', None),
    ('m_spriteAsset', 'ref', None),
    ('m_tintAllSprites', 'bool', True),
    ('m_overrideHtmlColors', 'bool', False),
    ('m_faceColor', 'color32', (1, 2, 3, 4)),
    ('m_outlineColor', 'color32', (5, 6, 7, 8)),
    ('m_fontSize', 'float', 24.0),
    ('m_fontSizeBase', 'float', 20.0),
    ('m_fontWeight', 'int', 700),
    ('m_enableAutoSizing', 'bool', True),
    ('m_fontSizeMin', 'float', 10.0),
    ('m_fontSizeMax', 'float', 40.0),
    ('m_fontStyle', 'int', 2),
    ('m_textAlignment', 'int', 5),          # in the former numbering
    ('m_isAlignmentEnumConverted', 'bool', False),
    ('m_characterSpacing', 'float', 1.5),
    ('m_wordSpacing', 'float', 2.5),
    ('m_lineSpacing', 'float', -3.0),
    ('m_lineSpacingMax', 'float', 4.0),
    ('m_paragraphSpacing', 'float', 5.0),
    ('m_charWidthMaxAdj', 'float', 6.0),
    ('m_enableWordWrapping', 'bool', True),
    ('m_wordWrappingRatios', 'float', 0.25),
    ('m_overflowMode', 'int', 3),
    ('m_firstOverflowCharacterIndex', 'int', 7),
    ('m_linkedTextComponent', 'ref', None),
    ('m_isLinkedTextComponent', 'bool', False),
    ('m_isTextTruncated', 'bool', True),
    ('m_enableKerning', 'bool', True),
    ('m_enableExtraPadding', 'bool', False),
    ('checkPaddingRequired', 'bool', True),
    ('m_isRichText', 'bool', False),
    ('m_parseCtrlCharacters', 'bool', False),
    ('m_isOrthographic', 'bool', True),
    ('m_isCullingEnabled', 'bool', True),
    ('m_ignoreRectMaskCulling', 'bool', True),
    ('m_ignoreCulling', 'bool', False),
    ('m_horizontalMapping', 'int', 1),
    ('m_verticalMapping', 'int', 2),
    ('m_uvLineOffset', 'float', 0.75),
    ('m_geometrySortingOrder', 'int', 1),
    ('m_firstVisibleCharacter', 'int', 3),
    ('m_useMaxVisibleDescender', 'bool', False),
    ('m_pageToDisplay', 'int', 2),
    ('m_margin', 'vector4', (1.0, 2.0, 3.0, 4.0)),
    ('m_textInfo', 'class', TEXT_INFO),
    ('m_havePropertiesChanged', 'bool', True),
    ('m_isUsingLegacyAnimationComponent', 'bool', False),
    ('m_isVolumetricText', 'bool', True),
    ('m_spriteAnimator', 'ref', None),
    ('m_isInputParsingRequired', 'bool', True),
    ('m_inputSource', 'int', 3),
]

for _, kind, value in GRAPHIC + TEXT:
    write(kind, value)
sys.stdout.buffer.write(bytes(out))

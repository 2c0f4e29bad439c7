#!/usr/bin/env python3
"""Independent writer of the player-settings record (class 129, version 14),
laid out field by field with struct alone, for cross-checking the engine's
transfer of it. Usage: write_player_settings_record.py OUTDIR [VARIANTS]

Writes OUTDIR/tree.bin, the record's type tree as another writer stores it
(blob form of file format 17, little-endian): it names the baked threading flag
and the two reserved splash slots. For each variant V from 0 to VARIANTS - 1
(default 7) it writes OUTDIR/stored.V.bin, the record with the baked flag set,
and OUTDIR/written.V.bin, the same values as a writer that leaves the baked
flag out gives them (its byte stays padding). References are stored as
outside a file: m_FileID holds an instance ID, m_PathID 0.

Every integer, float, text and reference differs from every other field's;
bool number i holds bit V of i, so that over seven variants any two bools
differ in one of them."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Serialize"))
from write_serialized_file import Stream, tree_blob  # noqa: E402

ALIGN = 0x4000
ANY_CHILD_ALIGNS = 0x8000
VALUE_TYPE = 0x200000


class Record:
    def __init__(self, variant):
        self.variant = variant
        self.s = Stream("<")
        self.nodes = []
        self.quiet = 0     # inside the second and later elements of an array: no nodes
        self.bools = 0
        self.number = 0
        self.baked_at = None

    def node(self, depth, type_name, name, size, flags=0, is_array=0, version=1):
        if not self.quiet:
            self.nodes.append((depth, type_name, name, size, is_array, flags, version))

    def after(self, align):
        if align:
            self.s.align()

    def next_number(self):
        self.number += 1
        return self.number

    def boolean(self, depth, name, align=False, value=None):
        if value is None:
            value = (self.bools >> self.variant) & 1
            self.bools += 1
        self.node(depth, "bool", name, 1, ALIGN if align else 0)
        self.s.pack("B", value)
        self.after(align)

    def integer(self, depth, name, align=False):
        self.node(depth, "int", name, 4, ALIGN if align else 0)
        self.s.pack("i", 1000 * self.next_number() + self.variant)
        self.after(align)

    def unsigned(self, depth, name, align=False):
        self.node(depth, "unsigned int", name, 4, ALIGN if align else 0)
        self.s.pack("I", 0x80000000 + 1000 * self.next_number() + self.variant)
        self.after(align)

    def real(self, depth, name, align=False, value=None):
        if value is None:
            value = self.next_number() + 0.25 + self.variant / 16.0
        self.node(depth, "float", name, 4, ALIGN if align else 0)
        self.s.pack("f", value)
        self.after(align)

    def text(self, depth, name, align=True):
        self.node(depth, "string", name, -1, ANY_CHILD_ALIGNS | (ALIGN if align else 0))
        self.node(depth + 1, "Array", "Array", -1, ALIGN | 1, 1)
        self.node(depth + 2, "int", "size", 4, 1)
        self.node(depth + 2, "char", "data", 1, 1)
        data = ("%s-%d-%d" % (name, self.next_number(), self.variant)).encode()
        self.s.pack("i", len(data))
        self.s.b += data
        self.s.align()

    def reference(self, depth, name, target):
        self.node(depth, "PPtr<%s>" % target, name, 12)
        self.node(depth + 1, "int", "m_FileID", 4)
        self.node(depth + 1, "SInt64", "m_PathID", 8)
        self.s.pack("iq", 900000 + 10 * self.next_number() + self.variant, 0)

    def struct(self, depth, type_name, name, fields, align=False, flags=0):
        self.node(depth, type_name, name, -1, flags | (ALIGN if align else 0))
        for write_field in fields:
            write_field(depth + 1)
        self.after(align)

    def vector(self, depth, name, element, count, align=True):
        self.node(depth, "vector", name, -1, ANY_CHILD_ALIGNS | (ALIGN if align else 0))
        self.node(depth + 1, "Array", "Array", -1, ALIGN, 1)
        self.node(depth + 2, "int", "size", 4)
        self.s.pack("i", count)
        for n in range(count):
            self.quiet += n > 0
            element(depth + 2)
            self.quiet -= n > 0
        self.s.align()


def bools(r, names, align_last=False):
    return [lambda d, n=n, last=(i == len(names) - 1): r.boolean(d, n, align_last and last) for i, n in enumerate(names)]


def splash_fields(r, d):
    r.struct(d, "ColorRGBA", "m_SplashScreenBackgroundColor", [lambda e, c=c: r.real(e, c) for c in "rgba"])
    r.boolean(d, "m_ShowVorlaSplashScreen")
    r.boolean(d, "reservedFlag", True, value=1)
    r.real(d, "reservedValue", value=0.5 + r.variant)
    r.integer(d, "m_SplashScreenAnimation")
    r.integer(d, "m_SplashScreenLogoStyle")
    r.integer(d, "m_SplashScreenDrawMode", True)
    for name in ("m_SplashScreenBackgroundAnimationZoom", "m_SplashScreenLogoAnimationZoom",
                 "m_SplashScreenBackgroundLandscapeAspect", "m_SplashScreenBackgroundPortraitAspect"):
        r.real(d, name)
    for name in ("m_SplashScreenBackgroundLandscapeUvs", "m_SplashScreenBackgroundPortraitUvs"):
        r.struct(d, "Rectf", name, [lambda e, c=c: r.real(e, c) for c in ("x", "y", "width", "height")])

    def logo(e):
        r.struct(e, "SplashScreenLogo", "data", [lambda f: r.reference(f, "logo", "Sprite"),
                                                 lambda f: r.real(f, "duration", True)])
    r.vector(d, "m_SplashScreenLogos", logo, 2)
    for name in ("m_SplashScreenBackgroundLandscape", "m_SplashScreenBackgroundPortrait", "m_VirtualRealitySplashScreen"):
        r.reference(d, name, "Texture2D")


def vr_settings(r, d):
    r.struct(d, "VRSettings", "vrSettings", [
        lambda e: r.struct(e, "DeviceNone", "none", [], True),
        lambda e: r.struct(e, "Google", "cardboard", [lambda f: r.integer(f, "depthFormat", True),
                                                      lambda f: r.boolean(f, "enableTransitionView")], True),
        lambda e: r.struct(e, "Google", "daydream", [lambda f: r.integer(f, "depthFormat")]
                           + bools(r, ["useSustainedPerformanceMode", "enableVideoLayer", "useProtectedVideoMemory"], True)
                           + [lambda f: r.integer(f, "minimumSupportedHeadTracking"),
                              lambda f: r.integer(f, "maximumSupportedHeadTracking")], True),
        lambda e: r.struct(e, "HoloLens", "hololens", [lambda f: r.integer(f, "depthFormat"),
                                                       lambda f: r.boolean(f, "depthBufferSharingEnabled")], True),
        lambda e: r.struct(e, "Oculus", "oculus", bools(r, ["sharedDepthBuffer", "dashSupport"]), True),
    ], True)


# The record's fields in stored order: (key, kind, align after).
FIELDS = [
    ("productGUID", "guid", False),
    ("AndroidProfiler", "bool", False),
    ("AndroidFilterTouchesWhenObscured", "bool", True),
    ("defaultScreenOrientation", "int", False),
    ("targetDevice", "int", False),
    ("useOnDemandResources", "bool", True),
    ("accelerometerFrequency", "int", True),
    ("companyName", "string", True),
    ("productName", "string", True),
    ("defaultCursor", "texture", False),
    ("cursorHotspot", "vector2", False),
    ("", "splash", False),
    ("m_HolographicTrackingLossScreen", "texture", False),
    ("defaultScreenWidth", "int", False),
    ("defaultScreenHeight", "int", False),
    ("defaultScreenWidthWeb", "int", False),
    ("defaultScreenHeightWeb", "int", False),
    ("m_StereoRenderingPath", "int", False),
    ("m_ActiveColorSpace", "int", False),
    ("m_MTRendering", "bool", False),
    ("mobileMTRenderingBaked", "baked", True),
    ("m_StackTraceTypes", "ints", True),
    ("iosShowActivityIndicatorOnLoading", "int", False),
    ("androidShowActivityIndicatorOnLoading", "int", False),
    ("tizenShowActivityIndicatorOnLoading", "int", False),
    ("iosAppInBackgroundBehavior", "int", False),
    ("displayResolutionDialog", "int", False),
    ("iosAllowHTTPDownload", "bool", False),
    ("allowedAutorotateToPortrait", "bool", False),
    ("allowedAutorotateToPortraitUpsideDown", "bool", False),
    ("allowedAutorotateToLandscapeRight", "bool", False),
    ("allowedAutorotateToLandscapeLeft", "bool", False),
    ("useOSAutorotation", "bool", False),
    ("use32BitDisplayBuffer", "bool", False),
    ("preserveFramebufferAlpha", "bool", False),
    ("disableDepthAndStencilBuffers", "bool", True),
    ("androidBlitType", "int", True),
    ("defaultIsFullScreen", "bool", False),
    ("defaultIsNativeResolution", "bool", False),
    ("macRetinaSupport", "bool", False),
    ("runInBackground", "bool", False),
    ("captureSingleScreen", "bool", False),
    ("muteOtherAudioSources", "bool", False),
    ("Prepare IOS For Recording", "bool", False),
    ("Force IOS Speakers When Recording", "bool", True),
    ("deferSystemGesturesMode", "int", False),
    ("hideHomeButton", "bool", False),
    ("submitAnalytics", "bool", False),
    ("usePlayerLog", "bool", False),
    ("bakeCollisionMeshes", "bool", False),
    ("forceSingleInstance", "bool", False),
    ("resizableWindow", "bool", False),
    ("useMacAppStoreValidation", "bool", True),
    ("macAppStoreCategory", "string", True),
    ("gpuSkinning", "bool", False),
    ("graphicsJobs", "bool", False),
    ("xboxPIXTextureCapture", "bool", False),
    ("xboxEnableAvatar", "bool", False),
    ("xboxEnableKinect", "bool", False),
    ("xboxEnableKinectAutoTracking", "bool", False),
    ("xboxEnableFitness", "bool", False),
    ("visibleInBackground", "bool", False),
    ("allowFullscreenSwitch", "bool", True),
    ("graphicsJobMode", "int", False),
    ("macFullscreenMode", "int", False),
    ("d3d11FullscreenMode", "int", True),
    ("xboxSpeechDB", "uint", False),
    ("xboxEnableHeadOrientation", "bool", True),
    ("xboxEnableGuest", "bool", True),
    ("xboxEnablePIXSampling", "bool", True),
    ("metalFramebufferOnly", "bool", False),
    ("n3dsDisableStereoscopicView", "bool", False),
    ("n3dsEnableSharedListOpt", "bool", False),
    ("n3dsEnableVSync", "bool", False),
    ("xboxOneResolution", "int", False),
    ("xboxOneSResolution", "int", False),
    ("xboxOneXResolution", "int", False),
    ("xboxOneMonoLoggingLevel", "int", False),
    ("xboxOneLoggingLevel", "int", False),
    ("xboxOneDisableEsram", "bool", True),
    ("xboxOnePresentImmediateThreshold", "uint", False),
    ("videoMemoryForVertexBuffers", "int", False),
    ("psp2PowerMode", "int", False),
    ("psp2AcquireBGM", "bool", True),
    ("wiiUTVResolution", "int", False),
    ("wiiUGamePadMSAA", "int", False),
    ("wiiUSupportsNunchuk", "bool", False),
    ("wiiUSupportsClassicController", "bool", False),
    ("wiiUSupportsBalanceBoard", "bool", False),
    ("wiiUSupportsMotionPlus", "bool", False),
    ("wiiUSupportsProController", "bool", False),
    ("wiiUAllowScreenCapture", "bool", True),
    ("wiiUControllerCount", "int", False),
    ("m_SupportedAspectRatios", "aspects", False),
    ("bundleVersion", "string", True),
    ("preloadedAssets", "references", True),
    ("metroInputSource", "int", False),
    ("wsaTransparentSwapchain", "bool", True),
    ("m_HolographicPauseOnTrackingLoss", "bool", False),
    ("xboxOneDisableKinectGpuReservation", "bool", False),
    ("xboxOneEnable7thCore", "bool", True),
    ("vrSettings", "vr", True),
    ("protectGraphicsMemory", "bool", True),
    ("useHDRDisplay", "bool", True),
    ("m_ColorGamuts", "ints", True),
    ("targetPixelDensity", "int", False),
    ("resolutionScalingMode", "int", False),
    ("androidSupportedAspectRatio", "int", False),
    ("androidMaxAspectRatio", "float", True),
    ("cloudProjectId", "string", True),
    ("projectName", "string", True),
    ("organizationId", "string", True),
    ("cloudEnabled", "bool", False),
    ("enableNativePlatformBackendsForNewInputSystem", "bool", False),
    ("disableOldInputManagerSupport", "bool", False),
]


def record(variant):
    r = Record(variant)
    r.node(0, "PlayerSettings", "Base", -1, ANY_CHILD_ALIGNS, version=14)
    d = 1
    for key, kind, align in FIELDS:
        if kind == "bool":
            r.boolean(d, key, align)
        elif kind == "int":
            r.integer(d, key, align)
        elif kind == "uint":
            r.unsigned(d, key, align)
        elif kind == "float":
            r.real(d, key, align)
        elif kind == "string":
            r.text(d, key, align)
        elif kind == "texture":
            r.reference(d, key, "Texture2D")
        elif kind == "guid":
            r.struct(d, "GUID", key, [lambda e, i=i: r.unsigned(e, "data[%d]" % i) for i in range(4)])
        elif kind == "vector2":
            r.struct(d, "Vector2f", key, [lambda e: r.real(e, "x"), lambda e: r.real(e, "y")], flags=VALUE_TYPE)
        elif kind == "splash":
            splash_fields(r, d)
        elif kind == "baked":
            r.baked_at = len(r.s.b)
            r.boolean(d, key, align, value=1)
        elif kind == "ints":
            r.vector(d, key, lambda e: r.integer(e, "data"), 6 if key == "m_StackTraceTypes" else 3)
        elif kind == "references":
            r.vector(d, key, lambda e: r.reference(e, "data", "Object"), 2)
        elif kind == "aspects":
            r.struct(d, "AspectRatios", key, bools(r, ["4:3", "5:4", "16:10", "16:9", "Others"]), True)
        elif kind == "vr":
            vr_settings(r, d)
        else:
            raise ValueError(kind)
    stored = bytes(r.s.b)
    written = bytearray(stored)
    written[r.baked_at] = 0
    return r.nodes, stored, bytes(written)


def main(argv):
    out = argv[1]
    variants = int(argv[2]) if len(argv) > 2 else 7
    for v in range(variants):
        nodes, stored, written = record(v)
        if v == 0:
            with open(os.path.join(out, "tree.bin"), "wb") as f:
                f.write(tree_blob("<", nodes))
        with open(os.path.join(out, "stored.%d.bin" % v), "wb") as f:
            f.write(stored)
        with open(os.path.join(out, "written.%d.bin" % v), "wb") as f:
            f.write(written)


if __name__ == "__main__":
    main(sys.argv)

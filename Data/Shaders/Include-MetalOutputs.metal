// Where fragment output k goes: the attachment the pass's remapping names,
// else location k.
#ifdef XLT_REMAP_O
const int xlt_RemapOutputs[8] = XLT_REMAP_O;
#define VORLA_OUTPUT(k) xlt_RemapOutputs[k]
#else
#define VORLA_OUTPUT(k) k
#endif

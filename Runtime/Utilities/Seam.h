#pragma once
// The one form of a seam: a struct of function pointers, every member null
// until the side that owns the work installs it at start-up. The calling
// library declares Set<Name>/Get<Name> beside the struct and defines both
// with VORLA_DEFINE_SEAM in its source. Main thread.

#define VORLA_DEFINE_SEAM(HooksType)                                                                                   \
    namespace                                                                                                          \
    {                                                                                                                  \
    HooksType s_Seam##HooksType = {};                                                                                  \
    }                                                                                                                  \
    void Set##HooksType(const HooksType& hooks)                                                                        \
    {                                                                                                                  \
        s_Seam##HooksType = hooks;                                                                                     \
    }                                                                                                                  \
    const HooksType& Get##HooksType()                                                                                  \
    {                                                                                                                  \
        return s_Seam##HooksType;                                                                                      \
    }

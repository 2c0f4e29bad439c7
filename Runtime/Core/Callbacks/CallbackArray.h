#pragma once
// Fixed-capacity arrays of callbacks for engine events. No lock: register and
// invoke on the thread that raises the event (the main thread unless the
// raising code says otherwise).

#include <cstdint>

enum { kMaxCallback = 65 };

// Logs the refusal of a registration on a full array.
void ReportCallbackArrayFull();

template<class TFunc, class TFuncWithUserData>
class CallbackArrayBase
{
public:
    typedef TFunc FunctionType;
    typedef TFuncWithUserData FunctionWithUserDataType;

    struct Entry
    {
        TFunc func;
        TFuncWithUserData funcWithUserData;
        const void* userData;
        bool hasUserData;
    };

    constexpr CallbackArrayBase() : m_Callbacks{}, m_NumRegistered(0) {}

    // Stores `func` when given (called without the user data), else
    // `funcWithUserData` (called with the user data first). A full array logs
    // and refuses the registration: false.
    bool Register(TFunc func, TFuncWithUserData funcWithUserData, const void* userData)
    {
        if (m_NumRegistered >= (uint32_t)kMaxCallback)
        {
            ReportCallbackArrayFull();
            return false;
        }
        Entry& e = m_Callbacks[m_NumRegistered++];
        e.userData = userData;
        if (func != nullptr)
        {
            e.func = func;
            e.funcWithUserData = nullptr;
            e.hasUserData = false;
        }
        else
        {
            e.func = nullptr;
            e.funcWithUserData = funcWithUserData;
            e.hasUserData = true;
        }
        return true;
    }
    bool Register(TFunc func) { return Register(func, nullptr, nullptr); }
    bool Register(TFuncWithUserData func, const void* userData) { return Register(nullptr, func, userData); }

    // Removes the first entry with the same function and user data and closes the gap.
    void Unregister(TFunc func, TFuncWithUserData funcWithUserData, const void* userData)
    {
        for (uint32_t i = 0; i < m_NumRegistered; ++i)
        {
            if (Matches(m_Callbacks[i], func, funcWithUserData, userData))
            {
                m_Callbacks[i] = Entry{};
                --m_NumRegistered;
                MoveFoward(i);
                return;
            }
        }
    }
    void Unregister(TFunc func) { Unregister(func, nullptr, nullptr); }
    void Unregister(TFuncWithUserData func, const void* userData) { Unregister(nullptr, func, userData); }

    bool IsRegistered(TFunc func, TFuncWithUserData funcWithUserData = nullptr, const void* userData = nullptr) const
    {
        for (uint32_t i = 0; i < m_NumRegistered; ++i)
            if (Matches(m_Callbacks[i], func, funcWithUserData, userData))
                return true;
        return false;
    }

    // Registers `func` (no user data) unless it is already present, as the
    // managers' registration code does.
    bool RegisterOnce(TFunc func)
    {
        if (IsRegistered(func))
            return true;
        return Register(func);
    }

    // Moves every entry after `index` down by one.
    void MoveFoward(uint32_t index)
    {
        for (uint32_t i = index; i < m_NumRegistered; ++i)
            m_Callbacks[i] = m_Callbacks[i + 1];
        m_Callbacks[m_NumRegistered] = Entry{};
    }

    uint32_t GetNumRegistered() const { return m_NumRegistered; }
    const Entry& GetEntry(uint32_t i) const { return m_Callbacks[i]; }
    void Clear()
    {
        for (uint32_t i = 0; i < m_NumRegistered; ++i)
            m_Callbacks[i] = Entry{};
        m_NumRegistered = 0;
    }

protected:
    static bool Matches(const Entry& e, TFunc func, TFuncWithUserData funcWithUserData, const void* userData)
    {
        if (e.userData != userData)
            return false;
        return func != nullptr ? e.func == func : (e.funcWithUserData == funcWithUserData && e.funcWithUserData != nullptr);
    }

    Entry m_Callbacks[kMaxCallback];
    uint32_t m_NumRegistered;
};

template<class... TArgs>
class CallbackArrayN : public CallbackArrayBase<void (*)(TArgs...), void (*)(const void* userData, TArgs...)>
{
public:
    // Entries added during the invocation are called in the same pass.
    void Invoke(TArgs... args)
    {
        for (uint32_t i = 0; i < this->m_NumRegistered; ++i)
        {
            const auto& e = this->m_Callbacks[i];
            if (e.hasUserData)
                e.funcWithUserData(e.userData, args...);
            else
                e.func(args...);
        }
    }
};

typedef CallbackArrayN<> CallbackArray;
template<class A1> using CallbackArray1 = CallbackArrayN<A1>;
template<class A1, class A2> using CallbackArray2 = CallbackArrayN<A1, A2>;
template<class A1, class A2, class A3> using CallbackArray3 = CallbackArrayN<A1, A2, A3>;
template<class A1, class A2, class A3, class A4> using CallbackArray4 = CallbackArrayN<A1, A2, A3, A4>;
template<class A1, class A2, class A3, class A4, class A5> using CallbackArray5 = CallbackArrayN<A1, A2, A3, A4, A5>;
// Plug-in events use the same form.
template<class A1> using PluginCallbackArray1 = CallbackArrayN<A1>;

#pragma once
// The HTTP status of one transfer attempt and its classification.

class StatusHelper
{
public:
    virtual ~StatusHelper() = default;
    virtual long GetStatusCode() const { return m_StatusCode; }
    virtual void SetStatusCode(long status) { m_StatusCode = status; }
    // 400 and above.
    virtual bool IsError() const;
    // Not a redirect and not 100 or 101.
    virtual bool IsComplete() const;
    // 300 to 308 except 304 and 306.
    virtual bool IsRedirect() const;

private:
    long m_StatusCode = 0;
};

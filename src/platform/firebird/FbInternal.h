#pragma once

// Shared by the firebird layer's own .cpp files only.

#include "platform/firebird/FbEnvironment.h"
#include "platform/firebird/FbError.h"

#include <firebird/Interface.h>

#include <utility>

namespace fbinternal {

// Runs engine calls with a throwing status and turns the engine's exception
// into ours, with the full text of the status vector.
template<typename F>
decltype(auto) call(F &&f)
{
    Firebird::ThrowStatusWrapper status(FbEnvironment::master()->getStatus());
    struct Dispose
    {
        Firebird::ThrowStatusWrapper &s;
        ~Dispose() { s.dispose(); }
    } dispose{status};
    try {
        return f(&status);
    } catch (const Firebird::FbException &e) {
        throw FbError::fromStatus(e.getStatus());
    }
}

// Builds a parameter block (DPB, TPB, SPB) and keeps its bytes.
class ParamBlock
{
public:
    explicit ParamBlock(unsigned kind, unsigned char tag = 0)
    {
        m_builder = call([&](Firebird::ThrowStatusWrapper *st) {
            return FbEnvironment::util()->getXpbBuilder(st, kind, tag ? &tag : nullptr, tag ? 1 : 0);
        });
    }
    ~ParamBlock() { m_builder->dispose(); }
    ParamBlock(const ParamBlock &) = delete;
    ParamBlock &operator=(const ParamBlock &) = delete;

    ParamBlock &tag(unsigned char t)
    {
        call([&](Firebird::ThrowStatusWrapper *st) { m_builder->insertTag(st, t); });
        return *this;
    }
    ParamBlock &integer(unsigned char t, int value)
    {
        call([&](Firebird::ThrowStatusWrapper *st) { m_builder->insertInt(st, t, value); });
        return *this;
    }
    ParamBlock &string(unsigned char t, const QByteArray &value)
    {
        call([&](Firebird::ThrowStatusWrapper *st) { m_builder->insertString(st, t, value.constData()); });
        return *this;
    }
    ParamBlock &bytes(unsigned char t, const QByteArray &value)
    {
        call([&](Firebird::ThrowStatusWrapper *st) { m_builder->insertBytes(st, t, value.constData(), unsigned(value.size())); });
        return *this;
    }
    const unsigned char *data()
    {
        return call([&](Firebird::ThrowStatusWrapper *st) { return m_builder->getBuffer(st); });
    }
    unsigned length()
    {
        return call([&](Firebird::ThrowStatusWrapper *st) { return m_builder->getBufferLength(st); });
    }
    Firebird::IXpbBuilder *builder() { return m_builder; }

private:
    Firebird::IXpbBuilder *m_builder = nullptr;
};

// Embedded engine only: a path like "host:/file" must never reach a server.
inline const QByteArray EmbeddedProviders = QByteArrayLiteral("Providers=Engine12");

} // namespace fbinternal

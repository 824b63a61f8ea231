/*
 * Keeps a ring of up to 256 owed reply codes with their send times, plus a buffer for the partial
 * reply at the head. Expect appends at (head+count)%256. Feed fills the buffer for the head code
 * and pops the entry once ReplyLength says the reply is complete. Clear forgets all owed replies
 * and partial bytes.
 */
#include "fcs/link/ReplyAssembler.h"

#include <algorithm>
#include <cstring>

bool ReplyAssembler::Expect(int code, qint32 sentAt)
{
    // The probe uses an all-zero header with 6 bytes present, so a read reply reports length 6
    // instead of -1. Only codes without a reply return 0 here.
    const quint8 noCount[6] = {};
    if (NxtProtocol::ReplyLength(code, noCount, 6) == 0 || m_count == kMaxOutstanding)
        return false;
    m_owed[static_cast<size_t>((m_head + m_count) % kMaxOutstanding)] = {code, sentAt};
    ++m_count;
    return true;
}

void ReplyAssembler::Clear()
{
    m_head = 0;
    m_count = 0;
    m_have = 0;
}

int ReplyAssembler::code() const
{
    return waiting() ? m_owed[static_cast<size_t>(m_head)].code : NxtProtocol::RC_NONE;
}

qint32 ReplyAssembler::oldestSentAt() const
{
    return waiting() ? m_owed[static_cast<size_t>(m_head)].sentAt : 0;
}

void ReplyAssembler::pop()
{
    m_head = (m_head + 1) % kMaxOutstanding;
    --m_count;
    m_have = 0;
}

ReplyAssembler::Result ReplyAssembler::Feed(QByteArrayView data, Reply& reply)
{
    Result result;
    qsizetype offset = 0;
    while (offset < data.size() && waiting()) {
        const int code = this->code();
        // The length comes from the bytes buffered so far. -1 means fewer than 6 bytes of a read
        // reply have arrived.
        int needed = NxtProtocol::ReplyLength(code, m_buffer.data(), m_have);
        if (needed < 0)
            needed = 6; // a read reply: its count comes first
        // Never takes more than the current target, so one reply cannot swallow the next one's
        // bytes. For a read reply, the first pass takes the 6-byte header. The next pass, now
        // knowing 6 plus the count, takes the rest.
        const qsizetype take = std::min<qsizetype>(needed - m_have, data.size() - offset);
        std::memcpy(m_buffer.data() + m_have, data.data() + offset, static_cast<size_t>(take));
        m_have += static_cast<int>(take);
        offset += take;
        const int length = NxtProtocol::ReplyLength(code, m_buffer.data(), m_have);
        if (length > 0 && m_have >= length) {
            std::memcpy(reply.data(), m_buffer.data(), static_cast<size_t>(length));
            result.complete = true;
            result.length = length;
            result.code = code;
            result.sentAt = oldestSentAt();
            // pop also clears m_have, so the next owed reply starts with an empty buffer.
            pop();
            break;
        }
    }
    result.consumed = static_cast<int>(offset);
    // What follows a completed reply belongs to the next one owed, if any.
    result.discarded = waiting() && result.complete ? 0 : static_cast<int>(data.size() - offset);
    return result;
}

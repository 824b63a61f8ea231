#pragma once

#include "fcs/link/NxtProtocol.h"

#include <QByteArrayView>
#include <QtGlobal>
#include <array>

// Puts brick replies together from the reads of the stream. The brick answers
// in the order it was asked, so the replies still owed are kept in that order
// (control messages that ask for a reply may be outstanding beside a query):
// a reply split over two reads is completed by the second, one read may
// complete several, and bytes that no outstanding reply accounts for (a
// reply sent twice, or foreign data) are dropped.
class ReplyAssembler {
public:
    using Reply = std::array<quint8, NxtProtocol::kReplySize>;
    // More than a reply time-out's worth of ticks at the highest frequency.
    static constexpr int kMaxOutstanding = 256;

    struct Result {
        bool complete = false;
        int length = 0;    // bytes of the completed reply
        int code = NxtProtocol::RC_NONE; // the completed reply's code
        qint32 sentAt = 0; // when the command it answers was sent
        int consumed = 0;  // bytes of this feed taken into replies
        int discarded = 0; // bytes dropped by this feed
    };

    // A command that asks for a reply of this code was just sent. False when
    // the code has no reply or too many replies are owed already.
    bool Expect(int code, qint32 sentAt = 0);
    void Clear();
    bool waiting() const { return m_count > 0; }
    int outstanding() const { return m_count; }
    // The code of the reply that comes next, RC_NONE when none is owed.
    int code() const;
    // When the command of the oldest reply still owed was sent.
    qint32 oldestSentAt() const;

    // Adds received bytes until one reply completes (copied into reply);
    // call again with the rest (from consumed on) for the next one.
    Result Feed(QByteArrayView data, Reply& reply);

private:
    struct Owed {
        int code = NxtProtocol::RC_NONE;
        qint32 sentAt = 0;
    };
    void pop();

    std::array<Owed, kMaxOutstanding> m_owed{};
    int m_head = 0;
    int m_count = 0;
    int m_have = 0;
    Reply m_buffer{};
};

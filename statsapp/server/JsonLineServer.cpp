/*
 * Runs a request loop over two file descriptors. Bytes are read into a buffer and split on
 * newlines, and each non-blank line is parsed as one request, handed to the handler and answered
 * with one reply. serve returns 0 when input ends or a reply asks to quit, and 1 when a reply
 * cannot be fully written.
 */
#include "JsonLineServer.h"

#include "AutomationProtocol.h"

#include <cerrno>
#include <unistd.h>

bool JsonLineServer::writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        // write may take only part of the data, so the loop goes on from where it stopped. EINTR
        // retries; an error or zero bytes written gives false.
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

int JsonLineServer::serve(int inFd, int outFd, const Handler &handler)
{
    QByteArray buffer;
    char chunk[65536];
    bool inputOpen = true;
    while (true) {
        // Complete lines are handled first. A read happens only when the buffer holds no whole
        // line, so one read can feed several requests.
        qsizetype nl = buffer.indexOf('\n');
        if (nl < 0) {
            if (!inputOpen)
                return 0;
            const ssize_t n = ::read(inFd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            // A read error counts as end of input. Left-over text becomes one last request, and
            // blank left-over text ends the loop at once.
            if (n <= 0) {
                inputOpen = false;
                if (buffer.trimmed().isEmpty())
                    return 0;
                buffer.append('\n'); // a last request without its line end still counts
            } else {
                buffer.append(chunk, n);
            }
            continue;
        }
        const QByteArray line = buffer.left(nl);
        buffer.remove(0, nl + 1);
        if (line.trimmed().isEmpty())
            continue;
        AutomationRequest request;
        QString error;
        AutomationReply reply;
        // A line that does not parse is answered with an InvalidReply error and the loop goes on
        // to the next line.
        if (!AutomationProtocol::parseRequest(line, &request, &error))
            reply = AutomationReply::error(AutomationCodes::InvalidReply, error);
        else
            reply = handler(request);
        // raw, when set, replaces the encoded reply byte for byte.
        const QByteArray out = reply.raw.isEmpty()
                                   ? AutomationProtocol::encodeReply(request.id, reply.result)
                                   : reply.raw;
        if (!writeAll(outFd, out))
            return 1;
        if (reply.quitAfter)
            return 0;
    }
}

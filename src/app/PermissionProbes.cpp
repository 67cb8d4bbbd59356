/*
 * Answers each permission question by trying the thing itself: it connects to the X display and
 * looks for extensions, opens the video nodes, or connects to the audio server. Nothing is kept
 * between probes, so an answer holds for that moment and the next call starts afresh. Callers get
 * their probes through installed(), which falls back to the system ones unless install() filled
 * the shared slot first.
 */
#include "app/PermissionProbes.h"

#include "platform/pulse/PulseConnection.h"
#include "platform/x11/XConnection.h"

#include <QDir>

#include <xcb/composite.h>
#include <xcb/shm.h>
#include <xcb/xinput.h>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace ostrel {
namespace {

bool hasExtension(xcb_connection_t* connection, xcb_extension_t* extension)
{
    // The reply belongs to the connection's own cache and must not be freed, unlike the one in
    // rawInput().
    const xcb_query_extension_reply_t* reply = xcb_get_extension_data(connection, extension);
    return reply && reply->present;
}

class SystemProbes : public PermissionProbes {
public:
    bool screenCapture() override
    {
        std::string error;
        const auto connection = x11::XConnection::open(&error);
        return connection && hasExtension(connection->get(), &xcb_shm_id)
            && hasExtension(connection->get(), &xcb_composite_id);
    }

    Device camera() override
    {
        const QStringList nodes = QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System);
        bool refused = false;
        for (const QString& node : nodes) {
            const QByteArray path = QStringLiteral("/dev/%1").arg(node).toLocal8Bit();
            const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                return Device::Opens;
            }
            // Other errors do not count as a refusal: video0 failing with ENOENT and video1 with
            // EACCES gives Refused, ENOENT alone gives Missing.
            refused = refused || errno == EACCES || errno == EPERM;
        }
        return refused ? Device::Refused : Device::Missing;
    }

    bool audioServer() override
    {
        QString error;
        return PulseConnection::open(QStringLiteral("Ostrel"), &error) != nullptr;
    }

    bool rawInput() override
    {
        std::string error;
        const auto connection = x11::XConnection::open(&error);
        if (!connection || !hasExtension(connection->get(), &xcb_input_id))
            return false;
        xcb_input_xi_query_version_reply_t* reply = xcb_input_xi_query_version_reply(
            connection->get(), xcb_input_xi_query_version(connection->get(), 2, 0), nullptr);
        const bool ok = reply && reply->major_version >= 2;
        // The caller owns this reply, and free() also accepts the null of a failed query.
        free(reply);
        return ok;
    }
};

std::shared_ptr<PermissionProbes>& current()
{
    static std::shared_ptr<PermissionProbes> probes;
    return probes;
}

} // namespace

std::shared_ptr<PermissionProbes> PermissionProbes::system()
{
    return std::make_shared<SystemProbes>();
}

std::shared_ptr<PermissionProbes> PermissionProbes::installed()
{
    // An empty slot is filled on demand, so install() with null brings the system probes back at
    // the next call.
    if (!current())
        current() = system();
    return current();
}

void PermissionProbes::install(std::shared_ptr<PermissionProbes> probes)
{
    current() = std::move(probes);
}

} // namespace ostrel

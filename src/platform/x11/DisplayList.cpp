#include "platform/x11/DisplayList.h"

#include "platform/x11/XConnection.h"
#include "platform/x11/XReply.h"

#include <xcb/randr.h>

namespace ostrel::x11 {

namespace {

QString atomName(XConnection& connection, xcb_atom_t atom)
{
    auto reply = adopt(xcb_get_atom_name_reply(connection.get(),
                                               xcb_get_atom_name(connection.get(), atom), nullptr));
    if (!reply)
        return {};
    return QString::fromUtf8(xcb_get_atom_name_name(reply.get()),
                             xcb_get_atom_name_name_length(reply.get()));
}

DisplayInfo wholeRoot(XConnection& connection)
{
    DisplayInfo display;
    display.name = QStringLiteral("screen");
    display.pixelWidth = connection.screen()->width_in_pixels;
    display.pixelHeight = connection.screen()->height_in_pixels;
    display.bounds = QRect(0, 0, display.pixelWidth, display.pixelHeight);
    display.primary = true;
    return display;
}

} // namespace

std::vector<DisplayInfo> listDisplays(XConnection& connection)
{
    if (connection.extensionOpcode(&xcb_randr_id) < 0)
        return {wholeRoot(connection)};
    auto cookie = xcb_randr_get_monitors(connection.get(), connection.root(), 1);
    auto reply = adopt(xcb_randr_get_monitors_reply(connection.get(), cookie, nullptr));
    if (!reply)
        return {wholeRoot(connection)};
    std::vector<DisplayInfo> displays;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* monitor = it.data;
        DisplayInfo display;
        const xcb_randr_output_t* outputs = xcb_randr_monitor_info_outputs(monitor);
        display.id = monitor->nOutput > 0 ? outputs[0] : monitor->name;
        display.name = atomName(connection, monitor->name);
        display.bounds = QRect(monitor->x, monitor->y, monitor->width, monitor->height);
        display.pixelWidth = monitor->width;
        display.pixelHeight = monitor->height;
        display.primary = monitor->primary != 0;
        displays.push_back(display);
    }
    return displays;
}

} // namespace ostrel::x11

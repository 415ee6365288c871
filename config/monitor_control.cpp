#include "config/monitor_control.h"

// The control's pictures, menus and classes come with the configuration
// dialog; until then its steps have nothing to set up and succeed.

LONG SystemAgentDetected = 0;

namespace {
MonitorResources g_monitor;
}

MonitorResources& MonitorShared()
{
    return g_monitor;
}

void LoadMonitorResources() {}

BOOL RegisterMonitorClasses()
{
    return TRUE;
}

void FreeMonitorResources() {}

BOOL UnregisterMonitorClasses()
{
    return TRUE;
}

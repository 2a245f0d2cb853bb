/*
 * Keeps one shared default-built render, made on first use.
 */
#include "overlay/AgentHUDRender.h"

const AgentHUDRender& AgentHUDRender::hidden()
{
    static const AgentHUDRender value;
    return value;
}

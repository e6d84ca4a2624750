/*
 * Switches a KaMeasure between the measuring tools. Select first tears down the previous tool. It
 * then either hands RegionBounds to a TarvoCutTool, or sets a control configured for the tool's
 * mode and enables the digitizer. The destructor selects None, so the tool's control is popped if
 * it is still current.
 */
#include "MeasureModes.h"

#include "measure/KaMeasure.h"

TarvoMeasureModes::TarvoMeasureModes(KaMeasure& measure, std::function<void()> changed)
    : m_measure(measure), m_changed(std::move(changed)) {}

TarvoMeasureModes::~TarvoMeasureModes() { Select(TarvoMeasureTool::None); }

eKaMeasureMode TarvoMeasureModes::ModeOf(TarvoMeasureTool tool) {
    switch (tool) {
    case TarvoMeasureTool::ObjectPoints:
        return KaMeasModeOrient;
    case TarvoMeasureTool::DefinitionPoints:
        return KaMeasModeDefRekt;
    case TarvoMeasureTool::RegionBounds:
        return KaMeasModeDefRektBounds;
    case TarvoMeasureTool::Rectification:
        return KaMeasModeRekt;
    case TarvoMeasureTool::None:
        break;
    }
    return KaMeasModeNone;
}

void TarvoMeasureModes::Select(TarvoMeasureTool tool) {
    if (tool == m_tool)
        return;
    // The cut helper pops its own control; another mode's control is popped
    // when it is still the current one (a workflow may have covered it).
    m_cut.reset();
    if (m_control && m_measure.GetControl() == m_control)
        m_measure.PopControl(true);
    m_control = nullptr;
    m_tool = tool;
    switch (tool) {
    case TarvoMeasureTool::None:
        return;
    case TarvoMeasureTool::RegionBounds:
        m_cut = std::make_unique<TarvoCutTool>(&m_measure, m_changed);
        return;
    default:
        break;
    }
    KaMeasureControl control;
    if (tool == TarvoMeasureTool::ObjectPoints)
        control.SetOrientMeasMode(0);
    else if (tool == TarvoMeasureTool::DefinitionPoints)
        control.SetModeDefRekt(0, 0);
    else
        control.SetModeRekt();
    // The returned control is kept so a later Select pops only this control, not one a workflow
    // has put over it.
    m_control = m_measure.SetControl(control, true);
    m_measure.EnableDigitizer();
}

void TarvoMeasureModes::SetPointNumber(unsigned int number) {
    // Assigns to whichever control is current, which may be the cut tool's or a workflow's.
    if (m_tool != TarvoMeasureTool::None)
        m_measure.GetControl()->AssignMeasId(number, true);
}

#include "ScreenRunner.h"

#include "CEpgDlg.h"
#include "CTelvixDlg.h"
#include "program_services.h"

namespace {

kivo::ProcessLocal<std::unique_ptr<CScreenRunner>> s_runner;

// A screen whose own work has not landed declines, so every opener takes its ordinary way back;
// a setup screen leaves the value it was given.
ScreenAnswer NotBuilt(const ScreenRequest& request)
{
    NKDbgPrintfW(u"[DTV] screen %d not built yet\r\n", static_cast<int>(request.screen));
    ScreenAnswer answer;
    answer.value = request.value;
    answer.antenna = request.antenna;
    return answer;
}

// The programme guide over its opener, on the service at the request's position among the
// services of its mode.
ScreenAnswer RunEpg(CTelvixDlg& mainDlg, const ScreenRequest& request)
{
    CEpgDlg guide(mainDlg.m_pInfo, request.parent);
    guide.m_nServicePos = request.position;
    guide.m_nMode = request.mode;
    ScreenAnswer answer;
    answer.result = guide.DoModal();
    return answer;
}

} // namespace

// FIXME: the TV screens other than the programme guide are declared in tv/screens but not built
// yet; each case becomes the construction of its class with its arguments and DoModal as they land.
ScreenAnswer CScreenRunner::Run(CTelvixDlg& mainDlg, const ScreenRequest& request)
{
    if (request.screen == TvScreen::Epg)
        return RunEpg(mainDlg, request);
    return NotBuilt(request);
}

// FIXME: CCardWarnDlg and CTunerWarnDlg are not built yet; until then the program runs without
// its overlays, as it does when one cannot be made.
std::unique_ptr<CWnd> CScreenRunner::MakeOverlay(CTelvixDlg&, TvOverlay overlay)
{
    NKDbgPrintfW(u"[DTV] overlay %d not built yet\r\n", static_cast<int>(overlay));
    return nullptr;
}

CScreenRunner& ScreenRunner()
{
    auto& runner = s_runner.get();
    if (!runner)
        runner = std::make_unique<CScreenRunner>();
    return *runner;
}

void InstallScreenRunner(std::unique_ptr<CScreenRunner> runner)
{
    s_runner.get() = std::move(runner);
}

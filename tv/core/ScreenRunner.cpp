#include "ScreenRunner.h"

#include "CProgramListDlg.h"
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

} // namespace

// FIXME: of the TV screens declared in tv/screens only the programme list is built; each other
// case becomes the construction of its class with its arguments and DoModal as it lands.
ScreenAnswer CScreenRunner::Run(CTelvixDlg& mainDlg, const ScreenRequest& request)
{
    switch (request.screen) {
    case TvScreen::ProgramList: {
        // The list puts the service it hands back into the main dialog as it closes.
        CProgramListDlg list(mainDlg.m_pInfo, &mainDlg);
        ScreenAnswer answer;
        answer.result = list.DoModal();
        answer.playService = mainDlg.m_pPlayService;
        return answer;
    }
    default:
        return NotBuilt(request);
    }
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

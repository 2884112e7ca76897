#include "ScreenRunner.h"

#include "CEpgDlg.h"
#include "CMenuDlg.h"
#include "CNoProgramDlg.h"
#include "CScanDlg.h"
#include "CSearchAreaDlg.h"
#include "CProgramListDlg.h"
#include "CTelvixDlg.h"
#include "program_services.h"

#include "CBrightnessDlg.h"
#include "CLanguageDlg.h"
#include "CLocationDlg.h"
#include "CTimeZoneDlg.h"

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

// The process's one menu, kept between openings: it starts from the main dialog's objects and an
// empty selection each time.
ScreenAnswer RunMenu(CTelvixDlg& mainDlg)
{
    CMenuDlg& menu = CMenuDlg::ProcessMenu();
    menu.m_pMainDlg = &mainDlg;
    menu.m_pInfo = mainDlg.m_pInfo;
    menu.m_pPlayer = mainDlg.m_pPlayer;
    menu.m_pDtvParm = &mainDlg.m_DtvParm;
    menu.m_nSelection = CMenuDlg::MENU_NOTHING;
    ScreenAnswer answer;
    answer.result = menu.DoModal();
    answer.selection = menu.m_nSelection;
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

// FIXME: the preview, the audio and programme-information screens and the exit prompt are
// declared in tv/screens but not built yet; each case becomes the construction of its class with
// its arguments and DoModal as they land.
ScreenAnswer CScreenRunner::Run(CTelvixDlg& mainDlg, const ScreenRequest& request)
{
    ScreenAnswer answer;
    switch (request.screen) {
    case TvScreen::Menu:
        return RunMenu(mainDlg);
    case TvScreen::Epg:
        return RunEpg(mainDlg, request);
    case TvScreen::NoProgram: {
        CNoProgramDlg prompt(&mainDlg);
        answer.result = prompt.DoModal();
        return answer;
    }
    case TvScreen::SearchArea: {
        CSearchAreaDlg area(&mainDlg);
        answer.result = area.DoModal();
        return answer;
    }
    case TvScreen::ProgramList: {
        // The list puts the service it hands back into the main dialog as it closes.
        CProgramListDlg list(mainDlg.m_pInfo, &mainDlg);
        answer.result = list.DoModal();
        answer.playService = mainDlg.m_pPlayService;
        return answer;
    }
    case TvScreen::Scan: {
        CScanDlg scan(&mainDlg.m_Info);
        scan.m_pMainDlg = &mainDlg;
        scan.m_nArea = request.area;
        scan.m_nScanType = request.searchKind;
        answer.result = scan.DoModal();
        // The scan leaves the service to play with the main dialog as it closes.
        answer.playService = mainDlg.m_pPlayService;
        return answer;
    }
    case TvScreen::Brightness: {
        // The level applies as it is stepped; the value goes back whatever the result.
        CBrightnessDlg brightness(request.value);
        answer.result = brightness.DoModal();
        answer.value = brightness.m_nValue;
        return answer;
    }
    case TvScreen::TimeZone: {
        CTimeZoneDlg zone(request.value);
        answer.result = zone.DoModal();
        answer.value = zone.m_nValue;
        return answer;
    }
    case TvScreen::Location: {
        CLocationDlg location(&mainDlg, request.value);
        answer.result = location.DoModal();
        answer.value = location.m_nArea;
        return answer;
    }
    case TvScreen::Language: {
        // The screen switches the program's language itself.
        CLanguageDlg language(&mainDlg);
        answer.result = language.DoModal();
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

#include "tv/core/ScreenRunner.h"

#include "platform/include/program_services.h"
#include "tv/core/CTelvixDlg.h"
#include "tv/screens/CAudioDlg.h"
#include "tv/screens/CBrightnessDlg.h"
#include "tv/screens/CCardWarnDlg.h"
#include "tv/screens/CEpgDlg.h"
#include "tv/screens/CExitDlg.h"
#include "tv/screens/CLanguageDlg.h"
#include "tv/screens/CLocationDlg.h"
#include "tv/screens/CMenuDlg.h"
#include "tv/screens/CNoProgramDlg.h"
#include "tv/screens/CPreviewDlg.h"
#include "tv/screens/CProgramInfoDlg.h"
#include "tv/screens/CProgramListDlg.h"
#include "tv/screens/CScanDlg.h"
#include "tv/screens/CSearchAreaDlg.h"
#include "tv/screens/CTimeZoneDlg.h"
#include "tv/screens/CTunerWarnDlg.h"

namespace {

kivo::ProcessLocal<std::unique_ptr<CScreenRunner>> s_runner;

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
    case TvScreen::ProgramInfo: {
        CProgramInfoDlg info;
        info.m_pInfo = mainDlg.m_pInfo;
        info.m_pPlayer = mainDlg.m_pPlayer;
        answer.result = info.DoModal();
        return answer;
    }
    case TvScreen::Audio: {
        // The antenna comes from the main dialog's record, which the screen changes as it goes.
        CAudioDlg audio(request.value);
        audio.m_pInfo = mainDlg.m_pInfo;
        audio.m_pPlayer = mainDlg.m_pPlayer;
        audio.m_pDtvParm = &mainDlg.m_DtvParm;
        audio.m_Rows[CAudioDlg::ANTENNA].value = request.antenna == 1 ? 1 : 0;
        answer.result = audio.DoModal();
        answer.value = audio.m_Rows[CAudioDlg::CHANNEL_MODE].value;
        answer.antenna = audio.m_Rows[CAudioDlg::ANTENNA].value;
        return answer;
    }
    case TvScreen::Exit: {
        CExitDlg prompt(&mainDlg);
        answer.result = prompt.DoModal();
        return answer;
    }
    case TvScreen::Preview: {
        // The preview hands its selected service to the main dialog as it closes.
        CPreviewDlg preview(mainDlg.m_pInfo, &mainDlg);
        answer.result = preview.DoModal();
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
    }
    return answer;
}

// The overlays are made before the main dialog has its window, so they have no owner window: the
// main dialog owns the objects and they live as long as it does.
std::unique_ptr<CWnd> CScreenRunner::MakeOverlay(CTelvixDlg& mainDlg, TvOverlay overlay)
{
    std::unique_ptr<CDialog> window;
    if (overlay == TvOverlay::CardWarning)
        window = std::make_unique<CCardWarnDlg>(&mainDlg);
    else
        window = std::make_unique<CTunerWarnDlg>(&mainDlg);
    if (!window->Create(static_cast<UINT>(overlay), &mainDlg))
        return nullptr;
    return window;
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

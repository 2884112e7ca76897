// Lists of file records that the handset modules build while reading a folder listing.

#include "libraries/zolcommon/ZolCommon.h"

FileEntry* GetGSMFileByIndex(GSM_FileList* list, int index)
{
    if (index < 0 || index >= list->GetCount())
        return nullptr;
    POSITION at = list->GetHeadPosition();
    for (int i = 0; i < index; ++i)
        list->GetNext(at);
    return list->GetAt(at);
}

void FreeGSMFileList(GSM_FileList* list)
{
    while (!list->IsEmpty())
        delete list->RemoveHead();
}

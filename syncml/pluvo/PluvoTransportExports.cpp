/*
 * Exports PLUVO_Initialise, forwarding to the shared OBEX transport set-up without a phone-info
 * record.
 */
#include "syncml/ObexTransport.h"
#include "syncml/pluvo/CPluvoApp.h"
#include "syncml/pluvo/Pluvo.h"

int PLUVO_Initialise(const char* phoneLocUri, const char* localName, SendFrameFn send, int log)
{
    return TransportInitialise(CPluvoApp::Get(), phoneLocUri, localName, send, log, nullptr);
}

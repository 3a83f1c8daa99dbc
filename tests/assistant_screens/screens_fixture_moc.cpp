// The shared fixture's QObject lives in a header of another test folder; its meta-object is
// compiled here.
#include "assistant/assistant_fixture.h"

#include "assistant/moc_assistant_fixture.cpp"

#pragma once

class MXMurmex;

// The one hub of the running program. Set once, when the hub is made; reading
// it before then gives null.
MXMurmex *murmex();

// Stores the hub for good. A second hub, or none, is a programming error that
// stops the program with an assertion message.
void setSharedMurmex(MXMurmex *shared);

// For the hub's destructor only: forgets the hub when it is the stored one.
void clearSharedMurmex(MXMurmex *shared);

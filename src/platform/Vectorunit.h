// The vector units the row kernels are built for, and the widest this processor runs.
#pragma once

// Narrowest first: a processor that has one has those before it too.
enum TVectorUnit { vuSse2,
    vuAvx2,
    vuAvx512 };

// The widest unit the processor has and the system saves the registers of (AVX-512: F, BW, VL);
// SSE2 at least, which every x86-64 processor has. Safe to call from static initialisers.
TVectorUnit WidestVectorUnit();

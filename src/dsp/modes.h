#pragma once

namespace zelvo::dsp {

// Index order is what hosts and saved projects see.
enum class PlayMode { Chromatic = 0, OneShot = 1, Slice = 2 };
enum class DacProfile { Amiga500 = 0, Sp1200 = 1, Mpc60 = 2, Clean = 3 };
enum class FilterMode { LP = 0, BP = 1, HP = 2 };

}  // namespace zelvo::dsp

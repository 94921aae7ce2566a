#pragma once
// The build-up fields and kinds the layout tests name.
namespace layoutfields {
inline constexpr int Libelle = 2, Unite = 3, Qte = 4, Prix = 5, Supplier = 18, Free1 = 36, Free2 = 37;
inline constexpr int Kind5 = 5;
} // namespace layoutfields

// Class bases without instances, and process-wide singletons finalised in a
// fixed order: early (the application object's end), late (process exit) or per
// thread (before the thread ends). Within a list, the last registered class is
// finalised first.
#pragma once

class TClasseNonInstanciable
{
public:
  TClasseNonInstanciable() = delete;
};

enum TypeGenreClasseFinalisable { cfFinalisationPrecoce, cfFinalisationTardive, cfFinalisationThread };

// A finalisable class is represented by its class operation Finaliser.
using TypeClasseFinalisable = void (*)();

class TClasseFinalisable : public TClasseNonInstanciable
{
public:
  // Appends the class to the list of the genre (the calling thread's list for
  // cfFinalisationThread). A singleton calls it right after creating its state.
  static void RecenserClasseFinalisable(TypeClasseFinalisable AClasse, TypeGenreClasseFinalisable AGenre);
  // Early: the early list, then the thread's. Late: early, thread's, late. Thread: the thread's.
  // A failing finaliser is ignored; a finaliser may register further classes, which are
  // finalised in the same pass (at most 100 regrowths of one list).
  static void FinaliserTout(TypeGenreClasseFinalisable AGenre);
};

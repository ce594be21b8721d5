// Named debug traces: a UTF-8 text file, one line per call, written only when the
// trace is active at a sufficient level, rotated by size (RotationFichiers.h). Tracing
// never disturbs its caller.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Classe.h"
#include "framework/core/Format.h"
#include "framework/core/ResourceStrings.h"

// Takes the file path, then the system's error text.
KV_RESOURCESTRING(TraceSimple_RS_EcritureImpossible_SS, "Écriture impossible dans le fichier %s : %s")

class TTraceSimple : public TObject
{
  KV_CLASSE(TTraceSimple, TObject)
  TTraceSimple(const std::string& aNomTrace, const std::string& aNomFichier, bool aTraceDatee, std::int32_t aNbNiveaux,
               bool aTracesDeControle);
  ~TTraceSimple() override;
  // The list of traces holds this object's address, so a copy would be a trace that ParNom and
  // LibererTout do not know.
  TTraceSimple(const TTraceSimple&) = delete;
  TTraceSimple& operator=(const TTraceSimple&) = delete;

  // Every operation accepts a missing trace and then does nothing.
  static void Activer(TTraceSimple* ATrace, std::int32_t aNiveau);
  static void Desactiver(TTraceSimple* ATrace);
  // Works whatever the level, and leaves the level and indentation as they are.
  static void Effacer(TTraceSimple* ATrace);
  // Adds two spaces to the following lines, even while the trace is inactive, so paired calls stay
  // balanced when it is activated between them.
  static void Indenter(TTraceSimple* ATrace);
  static void Desindenter(TTraceSimple* ATrace);
  static void Tracer(TTraceSimple* ATrace, const std::string& aTrace, std::int32_t aNiveau = 1);
  static void FormatterEtTracer(TTraceSimple* ATrace, std::string_view aFormatTrace, TArgs aArgs, std::int32_t aNiveau = 1);
  // The condition guards only the writing: the caller has already built the text.
  static void TracerSi(TTraceSimple* ATrace, const std::string& aTrace, bool aCond, std::int32_t aNiveau = 1);

  // The member forms forward to the static ones, which hold the level tests.
  void Activer(std::int32_t aNiveau) { Activer(this, aNiveau); }
  void Desactiver() { Desactiver(this); }
  void Effacer() { Effacer(this); }
  void Indenter() { Indenter(this); }
  void Desindenter() { Desindenter(this); }
  void Tracer(const std::string& aTrace, std::int32_t aNiveau = 1) { Tracer(this, aTrace, aNiveau); }
  void FormatterEtTracer(std::string_view aFormatTrace, TArgs aArgs, std::int32_t aNiveau = 1)
  {
    FormatterEtTracer(this, aFormatTrace, aArgs, aNiveau);
  }
  void TracerSi(const std::string& aTrace, bool aCond, std::int32_t aNiveau = 1) { TracerSi(this, aTrace, aCond, aNiveau); }

  // The same by name: the first trace created with exactly that name; unknown names are ignored.
  static TTraceSimple* ParNom(const std::string& aNomTrace);
  // Each call by name locks and searches the list, so a frequent caller does better to keep the
  // pointer. The lock is released before the trace is used, so the trace must stay alive until the
  // call returns.
  static void Activer(const std::string& aNomTrace, std::int32_t aNiveau) { Activer(ParNom(aNomTrace), aNiveau); }
  static void Desactiver(const std::string& aNomTrace) { Desactiver(ParNom(aNomTrace)); }
  static void Effacer(const std::string& aNomTrace) { Effacer(ParNom(aNomTrace)); }
  static void Indenter(const std::string& aNomTrace) { Indenter(ParNom(aNomTrace)); }
  static void Desindenter(const std::string& aNomTrace) { Desindenter(ParNom(aNomTrace)); }
  static void Tracer(const std::string& aNomTrace, const std::string& aTrace, std::int32_t aNiveau = 1)
  {
    Tracer(ParNom(aNomTrace), aTrace, aNiveau);
  }
  static void FormatterEtTracer(const std::string& aNomTrace, std::string_view aFormatTrace, TArgs aArgs,
                                std::int32_t aNiveau = 1)
  {
    FormatterEtTracer(ParNom(aNomTrace), aFormatTrace, aArgs, aNiveau);
  }
  static void TracerSi(const std::string& aNomTrace, const std::string& aTrace, bool aCond, std::int32_t aNiveau = 1)
  {
    TracerSi(ParNom(aNomTrace), aTrace, aCond, aNiveau);
  }
  // Destroys every trace still alive (end of the program).
  static void LibererTout();

  const std::string& NomTrace() const { return FNomTrace; }
  // Goes through the virtual function, so it gives the file really written to, which may differ
  // from the constructor's.
  std::string NomFichier() const { return GetNomFichier(); }
  // Zero or less means inactive.
  std::int32_t Niveau() const { return FNiveauActivation; }
  std::int32_t NiveauIndentation() const { return FNiveauIndentation; }
  bool TraceDatee() const { return FTraceDatee; }
  void SetTraceDatee(bool A) { FTraceDatee = A; }

protected:
  // Asked again for each line and by Effacer, so an override may change the file between lines.
  virtual std::string GetNomFichier() const { return FNomFichierTrace; }
  // Called by Activer after the level is stored, even when it is unchanged; Desactiver writes its
  // own closing line without calling it.
  virtual void NotifierChangementNiveau(std::int32_t AAncien, std::int32_t ANouveau);
  // Does not test the level: callers filter first, while the activation and closing lines are
  // written directly.
  void EcrireLigne(const std::string& ATexte);

private:
  std::string FNomTrace;
  std::string FNomFichierTrace;
  std::int32_t FNbNiveaux;
  std::int32_t FNiveauActivation = 0;
  // Counted in spaces, not steps: two calls to Indenter give 4.
  std::int32_t FNiveauIndentation = 0;
  bool FTraceDatee;
  // When set, activation and deactivation each leave a line in the file.
  bool FTracesControle;
};

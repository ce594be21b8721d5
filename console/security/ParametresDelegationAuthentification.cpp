/*
 * Implements what the delegation protocols have in common: fields, binary and XML forms,
 * decorations, and creation by kind. A delegation is made by an instantiator, either directly or
 * through the factory's table, which the program must fill beforehand. Decorations are attached
 * next, since the XML methods only reach those already present. The binary form carries four
 * fields, while the XML form also carries the active flag, spaces, login modes and decorations.
 */
#include "console/security/ParametresDelegationAuthentification.h"

#include <array>

#include "framework/application/CustomJournal.h"
#include "framework/application/EmpreinteMd5.h"
#include "framework/application/XMLUtils.h"

KV_CLASSE_IMPL_COMPLET(TParametresDelegationAuthentification, nullptr,
                       &TParametresDelegationAuthentification::DeclarerMetaInfo)
KV_CLASSE_IMPL(TDecorateurParametresDelegationAuthentification)
KV_CLASSE_IMPL(TDecorationParametresAvecEntityId)
KV_CLASSE_IMPL(TInstanciateurParametresDelegation)
KV_CLASSE_IMPL(TClientAuthentification)

namespace
{
// Keeps empty parts: "a  b" with two spaces gives "a", "" and "b", and an empty text gives one
// empty part. Callers must therefore skip empty names.
std::vector<std::string> DelegationPartiesBlanc(const std::string& ATexte)
{
  std::vector<std::string> r;
  std::size_t debut = 0;
  for (;;)
  {
    std::size_t fin = ATexte.find(' ', debut);
    r.push_back(ATexte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
    if (fin == std::string::npos) return r;
    debut = fin + 1;
  }
}

// Inverse of DelegationPartiesBlanc for names that are not empty and contain no space.
std::string DelegationJoindre(const std::vector<std::string>& AParties)
{
  std::string r;
  for (const auto& p : AParties)
  {
    if (!r.empty()) r += ' ';
    r += p;
  }
  return r;
}

// The 16 bytes of an MD5 digest exactly fill a GUID, so the same name gives the same identity at
// each reading.
TGUID DelegationGuidDuNom(const std::string& ANom)
{
  std::array<std::uint8_t, 16> o = EmpreinteMd5(ANom);
  return TGUID::DepuisOctets(o.data());
}
}  // namespace

// ---------------------------------------------------------------------------

TParametresDelegationAuthentification::TParametresDelegationAuthentification(const TGUID& AId, const std::string& ANom,
                                                                             const TGUID& AIdSourceIdentifiant,
                                                                             IGenreEspaceAdaptateur* AGenreEspace)
    : TObjetInterfacableExtensible(true),
      FGenreEspace(AGenreEspace),
      FId(AId),
      FNom(ANom),
      FIdSourceIdentifiant(AIdSourceIdentifiant)
{
}

TRef<IMetaInfoClasse> TParametresDelegationAuthentification::DeclarerMetaInfoClasse(TClass AClasse)
{
  return TObjetSerialisable::DeclarerMetaInfoClasse(AClasse);
}

void TParametresDelegationAuthentification::DeclarerMetaInfo(TClass, IMetaInfoClasse*) {}

// Deserialiser reads these four values in the same order, so both methods must change together.
// The active flag, spaces and modes do not travel in this form.
void TParametresDelegationAuthentification::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  AFormateur->GetMethodesParametrees()->Ecrire(FProtocole);
  AFormateur->WriteGUID(FId);
  AFormateur->WriteString(FNom);
  AFormateur->WriteGUID(FIdSourceIdentifiant);
}

void TParametresDelegationAuthentification::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  FProtocole = AFormateur->GetMethodesParametrees()->Lire<TypeDelegationAuthentification>();
  FId = AFormateur->ReadGUID();
  FNom = AFormateur->ReadString();
  FIdSourceIdentifiant = AFormateur->ReadGUID();
}

void TParametresDelegationAuthentification::AjouterDecoration(const TGUID& AIID, IInterface* ADecoration)
{
  // A decoration without IAvecConteneur cannot be held as an extension and is ignored.
  auto* avecConteneur = dynamic_cast<IAvecConteneur*>(ADecoration);
  if (!avecConteneur) return;
  auto* xml = dynamic_cast<IDecorationParametresDelegationAuthentification*>(ADecoration);
  // Both lists are extended only after the attachment succeeds, so they never name a decoration
  // that was refused. The XML list holds bare pointers, which the extension keeps alive.
  if (!AjouterExtension(AIID, avecConteneur)) return;
  FDecorations.push_back(AIID);
  if (xml) FDecorationsXml.push_back(xml);
}

void TParametresDelegationAuthentification::SerialiserDansXml(IDOMNode ANoeud, bool AComplet)
{
  TXMLUtils::AffecterAttribut(ANoeud, "Protocole", NomValeurEnum(FProtocole));
  TXMLUtils::AffecterAttribut(ANoeud, "Id", FId.ToString());
  TXMLUtils::AffecterAttribut(ANoeud, "Nom", FNom);
  if (AComplet) TXMLUtils::AjouterNoeudTexte(ANoeud, "IdSourceIdentifiant", FIdSourceIdentifiant.ToString());
  // Written only when true; the reader takes a missing attribute as false.
  if (FActif) TXMLUtils::AffecterAttribut(ANoeud, "Actif", "true");
  // Without a translator the ordinals have no names, so the spaces are left out of the XML here
  // and ignored by the reader.
  if (FGenreEspace)
  {
    std::vector<std::string> noms;
    // Tries all 256 values an 8-bit ordinal can take, so names come out in ordinal order.
    for (int i = 0; i < 256; ++i)
      if (FEspaces.Contient(static_cast<TypeOrdinalEspace>(i)))
        noms.push_back(FGenreEspace->NomEspace(static_cast<std::uint8_t>(i)));
    if (!noms.empty()) TXMLUtils::AffecterAttribut(ANoeud, "Espaces", DelegationJoindre(noms));
  }
  std::vector<std::string> modes;
  for (int i = 0; i < 8; ++i)
    if (FModes.Contient(static_cast<TypeModeDeLogin>(i))) modes.push_back(NomValeurEnum(static_cast<TypeModeDeLogin>(i)));
  if (!modes.empty()) TXMLUtils::AffecterAttribut(ANoeud, "Modes", DelegationJoindre(modes));
  if (AComplet)
    for (auto* d : FDecorationsXml) d->SerialiserDansXml(ANoeud);
}

void TParametresDelegationAuthentification::DeserialiserDepuisXml(IDOMNode ANoeud, std::int32_t AVersion)
{
  std::int64_t protocole = 0;
  if (!TypeInfo<TypeDelegationAuthentification>()->ValeurDuNom(TXMLUtils::ValeurAttribut(ANoeud, "Protocole"),
                                                                 protocole))
  {
    // An unknown protocol name stops the reading here: the kind becomes daAucune, and the other
    // fields and the decorations are left as they were.
    FProtocole = daAucune;
    return;
  }
  FProtocole = static_cast<TypeDelegationAuthentification>(protocole);
  TGUID id = TGUID::Depuis(TXMLUtils::ValeurAttribut(ANoeud, "Id"));
  // In a version 2 document the Id attribute is the identifier source, not the delegation's own
  // identity. Other versions store the identity there.
  if (AVersion == 2)
    FIdSourceIdentifiant = id;
  else
    FId = id;
  FNom = TXMLUtils::ValeurAttribut(ANoeud, "Nom");
  // Version 2 has no identity to read, so it is derived from the name; FNom must already be
  // assigned. Two delegations with the same name get the same identity.
  if (AVersion == 2) FId = DelegationGuidDuNom(FNom);
  // From version 3 the source has its own child element. If that is empty or absent, the current
  // source stays.
  if (AVersion > 2)
  {
    std::string source = TXMLUtils::ValeurTexte(ANoeud, "IdSourceIdentifiant", "");
    if (!source.empty()) FIdSourceIdentifiant = TGUID::Depuis(source);
    FActif = TXMLUtils::ValeurAttributBool(ANoeud, "Actif", false);
  }
  // Names are added to the set already held; nothing is cleared first. The same goes for the modes
  // below.
  if (FGenreEspace)
    for (const std::string& nom : DelegationPartiesBlanc(TXMLUtils::ValeurAttribut(ANoeud, "Espaces")))
    {
      if (nom.empty()) continue;
      try
      {
        FEspaces.Inclure(static_cast<TypeOrdinalEspace>(FGenreEspace->OrdinalEspace(nom)));
      }
      catch (const Exception&)
      {
        // A space the catalogue no longer knows is dropped from the delegation.
      }
    }
  for (const std::string& nom : DelegationPartiesBlanc(TXMLUtils::ValeurAttribut(ANoeud, "Modes")))
  {
    std::int64_t mode = 0;
    // Unknown names are skipped without error, and the range check matches the eight modes, 0 to
    // 7, that SerialiserDansXml writes.
    if (!nom.empty() && TypeInfo<TypeModeDeLogin>()->ValeurDuNom(nom, mode) && mode >= 0 && mode <= 7)
      FModes.Inclure(static_cast<TypeModeDeLogin>(mode));
  }
  for (auto* d : FDecorationsXml) d->DeserialiserDepuisXml(ANoeud);
}

// Compares the protocol only, and either returns true or raises; it never returns false.
// MemeProtocole makes the same comparison and answers with a boolean.
bool TParametresDelegationAuthentification::EstIdentique(IParametresDelegationAuthentification* AAutre)
{
  TypeDelegationAuthentification autre = AAutre->GetProtocole();
  if (autre != FProtocole)
    throw Exception(ParametresDelegationAuthentification_RS_ProtocoleIncorrect_SS,
                    {NomValeurEnum(FProtocole), NomValeurEnum(autre)});
  return true;
}

bool TParametresDelegationAuthentification::MemeProtocole(IParametresDelegationAuthentification* AAutre)
{
  return AAutre->GetProtocole() == FProtocole;
}

// Replaces identity, name and source only; protocol, active flag, spaces, modes and decorations
// keep their values.
void TParametresDelegationAuthentification::Initialiser(const TGUID& AId, const std::string& ANom,
                                                        const TGUID& AIdSourceIdentifiant)
{
  FId = AId;
  FNom = ANom;
  FIdSourceIdentifiant = AIdSourceIdentifiant;
}

// ---------------------------------------------------------------------------

TObject* TInstanciateurParametresDelegation::CreerInstance() { return Creer(TGUID{}, "", TGUID{}, nullptr); }

TRef<IParametresDelegationAuthentification> TInstanciateurParametresDelegation::InstancierParametres(
    const TGUID& AId, const std::string& ANom, const TGUID& AIdSourceIdentifiant)
{
  return TRef<IParametresDelegationAuthentification>(Creer(AId, ANom, AIdSourceIdentifiant, FGenreEspace.get()));
}

// ---------------------------------------------------------------------------

namespace
{
// Indexed directly by the protocol's numeric value, so a new kind with a value of 5 or more needs
// a larger array in both declarations.
std::array<TRef<IInstanciateurParametresDelegationAuthentification>, 5>& DelegationTableInstanciateurs()
{
  static std::array<TRef<IInstanciateurParametresDelegationAuthentification>, 5> s_table;
  return s_table;
}
}  // namespace

void TFabriqueDelegationAuthentification::Enregistrer(TypeDelegationAuthentification ADelegation,
                                                      IInstanciateurParametresDelegationAuthentification* AInstanciateur)
{
  // at() raises std::out_of_range for a kind beyond the table. Registering a kind again replaces
  // its previous instantiator.
  DelegationTableInstanciateurs().at(ADelegation) = TRef<IInstanciateurParametresDelegationAuthentification>(AInstanciateur);
}

TRef<IParametresDelegationAuthentification> TFabriqueDelegationAuthentification::InstancierParametres(
    TypeDelegationAuthentification ADelegation, const TGUID& AIdParametres, const std::string& ANom,
    const TGUID& AIdSourceIdentifiant)
{
  auto& table = DelegationTableInstanciateurs();
  // The bounds test must come before the slot is read, because operator[] does not check. An
  // out-of-range kind and an unregistered one both give null.
  if (static_cast<std::size_t>(ADelegation) >= table.size() || !table[ADelegation]) return nullptr;
  return table[ADelegation]->InstancierParametres(AIdParametres, ANom, AIdSourceIdentifiant);
}

void TFabriqueDelegationAuthentification::Vider()
{
  // Empties the slots but keeps the table, so kinds can be registered again afterwards.
  for (auto& i : DelegationTableInstanciateurs()) i = nullptr;
}

// ---------------------------------------------------------------------------

TClientAuthentification::TClientAuthentification(ICustomJournal* AJournal)
    : TObjetInterfacable(true), FJournal(AJournal)
{
}

// Defined here, where CustomJournal.h is included; the header only forward-declares the journal
// type that FJournal refers to.
TClientAuthentification::~TClientAuthentification() = default;

#include "framework/transport/Type_AdresseIP.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace
{
// Four decimal parts of 0 to 255; leading zeros are decimal, not octal.
bool LireIPv4(std::string_view t, std::uint32_t& AAdresse)
{
  std::uint32_t a = 0;
  for (int partie = 0; partie < 4; ++partie)
  {
    // The last part takes all the remaining text, so a fifth part or trailing characters fail the
    // end-pointer check below.
    std::size_t fin = partie < 3 ? t.find('.') : t.size();
    if (fin == std::string_view::npos || fin == 0 || fin > 3 + 8) return false;
    std::string_view p = t.substr(0, fin);
    unsigned v = 0;
    auto [ptr, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
    if (ec != std::errc() || ptr != p.data() + p.size() || v > 255) return false;
    a = a << 8 | v;
    t = partie < 3 ? t.substr(fin + 1) : std::string_view();
  }
  AAdresse = a;
  return true;
}

bool EstPort(std::string_view t)
{
  unsigned v = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The end-pointer check refuses trailing characters, and the five-character limit also refuses
  // zero-padded ports such as "000080".
  return !t.empty() && t.size() <= 5 && ec == std::errc() && ptr == t.data() + t.size() && v <= 65535;
}

// An IPv4 text, possibly followed by ":port" (texts of socket addresses carry one).
bool LireIPv4AvecPort(std::string_view t, std::uint32_t& AAdresse)
{
  if (LireIPv4(t, AAdresse)) return true;
  const std::size_t p = t.find(':');
  return p != std::string_view::npos && EstPort(t.substr(p + 1)) && LireIPv4(t.substr(0, p), AAdresse);
}

// An IPv6 text, bare or in brackets followed by an optional ":port", with an optional
// numeric "%scope"; the port and the scope are not part of the value.
bool LireIPv6(std::string_view t, in6_addr& AAdresse)
{
  if (!t.empty() && t.front() == '[')
  {
    const std::size_t f = t.find(']');
    if (f == std::string_view::npos) return false;
    const std::string_view reste = t.substr(f + 1);
    if (!reste.empty() && (reste.front() != ':' || !EstPort(reste.substr(1)))) return false;
    t = t.substr(1, f - 1);
  }
  if (const std::size_t p = t.find('%'); p != std::string_view::npos)
  {
    unsigned portee = 0;
    const std::string_view s = t.substr(p + 1);
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), portee);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return false;
    t = t.substr(0, p);
  }
  // inet_pton needs a terminated string, hence the copy of the view; it answers 1 only for a valid
  // address.
  return inet_pton(AF_INET6, std::string(t).c_str(), &AAdresse) == 1;
}

bool LireEntier(std::string_view t, std::int32_t& AValeur)
{
  if (t.empty()) return false;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), AValeur);
  return ec == std::errc() && ptr == t.data() + t.size();
}

void VersSocket(const TypeAdresseIP& A, sockaddr_storage& S)
{
  // An address of neither kind leaves the structure all zeros, with no family set.
  std::memset(&S, 0, sizeof S);
  if (A.GenreIP() == TypeAdresseIP::GenreIPv4)
  {
    auto* s4 = reinterpret_cast<sockaddr_in*>(&S);
    s4->sin_family = AF_INET;
    s4->sin_addr.s_addr = htonl(A.Addr[0]);
  }
  else if (A.GenreIP() == TypeAdresseIP::GenreIPv6)
  {
    auto* s6 = reinterpret_cast<sockaddr_in6*>(&S);
    s6->sin6_family = AF_INET6;
    for (int i = 0; i < 4; ++i)
    {
      std::uint32_t n = htonl(A.Addr[static_cast<std::size_t>(i)]);
      std::memcpy(s6->sin6_addr.s6_addr + 4 * i, &n, 4);
    }
  }
}
// The usual text, four parts of one to three digits and nothing else, read in one pass;
// anything else (spaces, block, port, longer parts) is left to the full reading.
bool LireIPv4Simple(std::string_view t, std::uint32_t& AAdresse)
{
  std::uint32_t a = 0, v = 0;
  int chiffres = 0, parties = 0;
  for (const char c : t)
  {
    if (c >= '0' && c <= '9')
    {
      // Three digits at most also keep v below 1000, so it cannot overflow before the 255 check.
      if (++chiffres > 3) return false;
      v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    else if (c == '.' && chiffres != 0 && parties < 3 && v <= 255)
    {
      a = a << 8 | v;
      v = 0;
      chiffres = 0;
      ++parties;
    }
    else
      return false;
  }
  if (parties != 3 || chiffres == 0 || v > 255) return false;
  AAdresse = a << 8 | v;
  return true;
}
}  // namespace

TypeAdresseIP& TypeAdresseIP::FromString(std::string_view AChaineIP)
{
  // A text refused here is not yet invalid: it goes on to the slower reading below. AAdresse is
  // written only on success.
  if (std::uint32_t v4; LireIPv4Simple(AChaineIP, v4))
  {
    // assign keeps the words' memory of a value read again.
    Addr.assign(1, v4);
    Prefixe = 0;
    return *this;
  }
  std::string t;
  for (char c : AChaineIP)
    if (c != ' ') t.push_back(c);
  Addr.clear();
  Prefixe = 0;
  std::int32_t n = 0;
  bool avecN = false;
  std::size_t barre = t.rfind('/');
  if (barre != std::string::npos && LireEntier(std::string_view(t).substr(barre + 1), n))
  {
    avecN = true;
    t.resize(barre);
  }
  std::uint32_t v4;
  in6_addr v6;
  if (LireIPv4AvecPort(t, v4))
  {
    Addr = {v4};
    Prefixe = avecN ? 32 - n : 0;
  }
  else if (LireIPv6(t, v6))
  {
    Addr.resize(4);
    for (int i = 0; i < 4; ++i)
    {
      std::uint32_t w;
      std::memcpy(&w, v6.s6_addr + 4 * i, 4);
      Addr[static_cast<std::size_t>(i)] = ntohl(w);
    }
    Prefixe = avecN ? 128 - n : 0;
  }
  return *this;
}

TypeAdresseIP::TypeGenreIP TypeAdresseIP::GenreIP() const
{
  switch (Addr.size())
  {
    case 0: return Vide;
    case 1: return GenreIPv4;
    case 4: return GenreIPv6;
    default: return Invalide;
  }
}

bool TypeAdresseIP::Bit(int ABit) const
{
  // Bit 0 is the lowest bit of the last word. In an IPv6 address, bit 33 is bit 1 of word 4 - 1 -
  // 1 = 2. ABit must be below the address's bit count, or the index leaves the array.
  std::size_t mot = Addr.size() - 1 - static_cast<std::size_t>(ABit / 32);
  return (Addr[mot] >> (ABit % 32)) & 1;
}

void TypeAdresseIP::DefinirBit(int ABit, bool AValeur)
{
  std::size_t mot = Addr.size() - 1 - static_cast<std::size_t>(ABit / 32);
  std::uint32_t m = 1u << (ABit % 32);
  Addr[mot] = AValeur ? (Addr[mot] | m) : (Addr[mot] & ~m);
}

TypeAdresseIP TypeAdresseIP::Incre(bool& AReport) const
{
  TypeAdresseIP r = *this;
  // An empty address comes back as it is and AReport is not written, so callers initialise it.
  if (r.Addr.empty()) return r;
  bool retenue = true;
  for (std::size_t i = r.Addr.size(); i-- > 0 && retenue;)
  {
    ++r.Addr[i];
    retenue = r.Addr[i] == 0;
  }
  AReport = retenue;
  return r;
}

TypeAdresseIP TypeAdresseIP::Decre(bool& AReport) const
{
  TypeAdresseIP r = *this;
  if (r.Addr.empty()) return r;
  bool emprunt = true;
  for (std::size_t i = r.Addr.size(); i-- > 0 && emprunt;)
  {
    emprunt = r.Addr[i] == 0;
    --r.Addr[i];
  }
  AReport = emprunt;
  return r;
}

TypeAdresseIP TypeAdresseIP::Premier(std::int32_t AMask) const
{
  if (AMask == -1) AMask = Prefixe;
  TypeAdresseIP r = *this;
  for (int b = 0; b < std::min(AMask, r.NombreBits()); ++b) r.DefinirBit(b, false);
  return r;
}

TypeAdresseIP TypeAdresseIP::Dernier(std::int32_t AMask) const
{
  if (AMask == -1) AMask = Prefixe;
  TypeAdresseIP r = *this;
  for (int b = 0; b < std::min(AMask, r.NombreBits()); ++b) r.DefinirBit(b, true);
  return r;
}

void TypeAdresseIP::GetAdressePrefixe(std::string& AAdresse, std::string& APrefixe) const
{
  AAdresse.clear();
  APrefixe.clear();
  char texte[100];
  if (GenreIP() == GenreIPv4)
  {
    in_addr a{htonl(Addr[0])};
    if (!inet_ntop(AF_INET, &a, texte, sizeof texte)) return;
    AAdresse = texte;
    APrefixe.clear();
    // The suffix is filled even for a single address ("/32"); EnChaine is what drops it when
    // Prefixe is 0. Both strings stay empty for an address of neither kind.
    APrefixe.append("/").append(std::to_string(32 - Prefixe));
  }
  else if (GenreIP() == GenreIPv6)
  {
    sockaddr_storage s;
    VersSocket(*this, s);
    if (!inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&s)->sin6_addr, texte, sizeof texte)) return;
    AAdresse = texte;
    APrefixe.clear();
    APrefixe.append("/").append(std::to_string(128 - Prefixe));
  }
}

std::string TypeAdresseIP::EnChaine() const
{
  std::string a, p;
  GetAdressePrefixe(a, p);
  return Prefixe != 0 ? a + p : a;
}

void TypeAdresseIP::ConvertirEnMasque(sockaddr_storage& ASockAddr, std::int32_t& ANombreBits) const
{
  // For an address of neither kind, ANombreBits keeps the caller's value.
  VersSocket(*this, ASockAddr);
  if (GenreIP() == GenreIPv4)
    ANombreBits = 32 - Prefixe;
  else if (GenreIP() == GenreIPv6)
    ANombreBits = 128 - Prefixe;
}

std::vector<TypeAdresseIP> TypeAdresseIP::ConvertirInterval(const TypeAdresseIP& S, const TypeAdresseIP& E)
{
  // Bounds of different families, or empty ones, cannot be split: S comes back alone with its own
  // Prefixe.
  if (S.Addr.size() != E.Addr.size() || S.Addr.empty()) return {S};
  // d is the highest bit where the bounds differ. Above it they agree, so the interval crosses the
  // middle of a block of d + 1 free bits, and each half is covered separately.
  int d = -1;
  for (int b = S.NombreBits() - 1; b >= 0; --b)
    if (S.Bit(b) != E.Bit(b))
    {
      d = b;
      break;
    }
  if (d < 0)
  {
    TypeAdresseIP seul = S;
    seul.Prefixe = 0;
    return {seul};
  }
  // A set bit d in S means S is the greater bound; after one swap the recursion goes no deeper.
  if (S.Bit(d)) return ConvertirInterval(E, S);

  std::vector<TypeAdresseIP> blocs;
  auto emettre = [&](TypeAdresseIP v, int prefixe) {
    v.Prefixe = prefixe;
    blocs.push_back(std::move(v));
  };
  bool r = false;
  // Works from the address just before S. If the step wraps or borrows through bit d, S starts the
  // lower half, which is then one block. Otherwise each zero bit k of t below d gives a block of k
  // free bits. For .5 to .18, d is 4 and t is .4: the blocks are .5, .6-.7 and .8-.15. Each is
  // stored by its last address, here .5, .7 and .15.
  TypeAdresseIP t = S.Decre(r);
  if (r || t.Bit(d))
    emettre(S.Dernier(d), d);
  else
    for (int k = 0; k < d; ++k)
      if (!t.Bit(k))
      {
        t.DefinirBit(k, true);
        emettre(t.Dernier(k), k);
      }

  bool c = false;
  // Mirror of the lower half, from the address just after E: each set bit of u below d gives a
  // block. For .18, u is .19 and the blocks are .18, then .16-.17, so this half comes out in
  // descending order.
  TypeAdresseIP u = E.Incre(c);
  if (!c && u.Bit(d))
  {
    for (int k = 0; k < d; ++k)
      if (u.Bit(k))
      {
        u.DefinirBit(k, false);
        emettre(u.Dernier(k), k);
      }
  }
  else if (blocs.size() == 1 && blocs[0].Prefixe == d)
  {
    blocs.pop_back();  // the whole interval is one aligned block
    emettre(E, d + 1);
  }
  else
    emettre(E, d);
  return blocs;
}

bool operator==(const TypeAdresseIP& A1, const TypeAdresseIP& A2) { return A1.Addr == A2.Addr; }

bool ComparaisonAdresseIP(const TypeAdresseIP& A, const TypeAdresseIP& B, std::int32_t& AResultat)
{
  auto trois = [](auto a, auto b) { return a < b ? -1 : (a > b ? 1 : 0); };
  // Fewer words sort first, so IPv4 comes before IPv6; then the words decide, then Prefixe. The
  // function returns true when the two differ, and the order itself is in AResultat.
  AResultat = trois(A.Addr.size(), B.Addr.size());
  for (std::size_t i = 0; AResultat == 0 && i < A.Addr.size(); ++i) AResultat = trois(A.Addr[i], B.Addr[i]);
  if (AResultat == 0) AResultat = trois(A.Prefixe, B.Prefixe);
  return AResultat != 0;
}

bool operator<=(const TypeAdresseIP& A, const TypeAdresseIP& B)
{
  std::int32_t r;
  ComparaisonAdresseIP(A, B, r);
  return r <= 0;
}

bool operator>=(const TypeAdresseIP& A, const TypeAdresseIP& B)
{
  std::int32_t r;
  ComparaisonAdresseIP(A, B, r);
  return r >= 0;
}

bool Dans(const TypeAdresseIP& A1, const TypeAdresseIP& A2)
{
  // A block with more free bits than A2 cannot lie inside it, whatever its address.
  if (A1.Addr.size() != A2.Addr.size() || A2.Prefixe < A1.Prefixe) return false;
  // With a negative Prefixe neither side gets a bit set, so the bare addresses are compared.
  if (A2.Prefixe < 0) return A1.Dernier(A2.Prefixe) == A2.Dernier(-1);
  // Both last addresses of A2's block, compared word by word without copies: a verdict
  // on every read asks it.
  const std::size_t n = A1.Addr.size();
  for (std::size_t i = 0; i < n; ++i)
  {
    const int bas = static_cast<int>(n - 1 - i) * 32;
    // The share of A2's free bits that falls in this word. For IPv6 with Prefixe 40, the last word
    // gets 32, the one before it 8 and the others 0. 32 has its own mask because shifting a 32-bit
    // value by 32 is undefined.
    const int bits = std::clamp(A2.Prefixe - bas, 0, 32);
    const std::uint32_t masque = bits == 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << bits) - 1;
    if ((A1.Addr[i] | masque) != (A2.Addr[i] | masque)) return false;
  }
  return true;
}

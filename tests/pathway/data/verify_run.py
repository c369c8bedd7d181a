"""Independent re-computation of a pathway run, in 4-byte reals with numpy.

Checks the MODEL, ATOM, TER and ENDMDL lines of the trajectory and the rows of
the energy table of a run directory (CA nodes, one chain, one model):

  python3 verify_run.py DIR ID1 ID2 ITERATIONS INTERVAL FIRST_MODEL GAMMA CUTOFF EPS DELTA

e.g. for expected/deform (with the structures and deformation files beside it):
  python3 verify_run.py run ubq1 ubq3 2 0.1 1 1.0 10.0 0.05 0.0
"""
# Independent float32 re-computation of a pathway run (CA nodes, one chain, one model).
import sys, math, numpy as np
f = np.float32
d = sys.argv[1]; id1, id2, iters, interval, first_model = sys.argv[2], sys.argv[3], int(sys.argv[4]), f(float(sys.argv[5])), int(sys.argv[6])
gam, cut, eps, dlt = map(lambda s: f(float(s)), sys.argv[7:11])
def atoms(pdbfile):
    out = []
    for l in open(pdbfile):
        if l.startswith('ATOM'):
            out.append(dict(name=l[12:16], res=l[17:20], chain=l[21], r=int(l[22:26]), x=f(float(l[30:38])), y=f(float(l[38:46])), z=f(float(l[46:54]))))
    return out
A = atoms(d + '/' + id1 + '.pdb'); B = atoms(d + '/' + id2 + '.pdb')
caA = {a['r']: a for a in A if a['name'] == ' CA '}
caB = {a['r']: a for a in B if a['name'] == ' CA '}
common = [r for r in sorted(caA) if r in caB and caA[r]['res'] == caB[r]['res']]
N = len(common)
na = np.array([[caA[r]['x'] for r in common], [caA[r]['y'] for r in common], [caA[r]['z'] for r in common]], dtype=f)
nb = np.array([[caB[r]['x'] for r in common], [caB[r]['y'] for r in common], [caB[r]['z'] for r in common]], dtype=f)
def rmsd(a, b):
    s = f(0)
    for i in range(N):
        for k in range(3):
            t = f(a[k, i] - b[k, i]); s = f(s + f(t * t))
    return f(math.sqrt(f(s / f(N))))
def deform(id_):
    out = []
    for i in range(1, iters + 1):
        v = np.zeros((3, N), dtype=f)
        for j, l in enumerate(open(d + '/[%s]_DfmVector_Iteration%02d.xyz' % (id_, i)).read().split('\n')[:N]):
            p = l.split(); v[:, j] = [f(float(p[1])), f(float(p[2])), f(float(p[3]))]
        out.append(v)
    return out
it = iters
if iters == 0:
    da = [np.zeros((3, N), dtype=f)]; db = [np.zeros((3, N), dtype=f)]; it = 1
else:
    da = deform(id1); db = deform(id2)
defa = [na]; defb = [nb]
for i in range(it):
    defa.append((defa[-1] + da[i]).astype(f)); defb.append((defb[-1] + db[i]).astype(f))
table = [[rmsd(defa[0], defb[0]), rmsd(defa[it], defb[it])]] + [[rmsd(defa[i - 1], defa[i]), rmsd(defb[i - 1], defb[i])] for i in range(1, it + 1)]
mn = table[0][0]
for row in table:
    for x in row:
        if x <= mn: mn = x
if interval == 0: interval = mn
sub = lambda x: int(f(x / interval)) if x >= interval else 1
def piece(n, dvec, base, end):
    return [(f(f(c) / f(n)) * dvec + base).astype(f) for c in range(n + 1 if end else n)]
pa = []; pb = []
for i in range(1, it + 1):
    pa += piece(sub(table[i][0]), da[i - 1], defa[i - 1], False)
    pb += piece(sub(table[i][1]), db[i - 1], defb[i - 1], False)
gap = (defb[it] - defa[it]).astype(f)
steps = pa + piece(sub(table[0][1]), gap, defa[it], True) + pb[::-1]
M = len(steps)
# colours
disp = [(s - steps[0]).astype(f) for s in steps]
tot = np.zeros(N, dtype=f)
for s in disp:
    for k in range(N):
        tot[k] = f(tot[k] + f(math.sqrt(f(f(f(s[1, k] * s[1, k]) + f(s[0, k] * s[0, k])) + f(s[2, k] * s[2, k])))))
def scale(v):
    t = f(0)
    for x in v:
        if x > t: t = x
    return np.array([f(x / t) for x in v], dtype=f) if t > f(1e-12) else v
tot = scale(tot)
col = scale(np.array([f(math.log(float(f(f(10) * x + f(1))))) for x in tot], dtype=f))
node_of = {r: j for j, r in enumerate(common)}
def place(s, ca_only=False):
    lines = []; serial = 0; last = None
    for a in A:
        last = a
        if a['name'] not in (' N  ', ' CA ', ' C  ', ' O  '): continue
        if ca_only and a['name'] != ' CA ': continue
        if a['r'] not in node_of: continue
        k = node_of[a['r']]
        dk = disp[s][:, k]; x = [a['x'], a['y'], a['z']]; c = col[k]
        nbk = None
        if not ca_only and 0 < k < N - 1 and a['name'] != ' CA ':
            nbk = k - 1 if a['name'] == ' N  ' else k + 1
        if nbk is None:
            x = [f(x[i] + dk[i]) for i in range(3)]
        else:
            w = (f(0.5), f(0.5)) if a['name'] == ' O  ' else (f(0.75), f(0.25))
            dn = disp[s][:, nbk]
            x = [f(f(x[i] + f(w[0] * dk[i])) + f(w[1] * dn[i])) for i in range(3)]
            c = f(f(w[0] * col[k]) + f(w[1] * col[nbk]))
        serial += 1
        lines.append("ATOM  %5d %-4s %3s %1s%4d    %8.3f%8.3f%8.3f%6.2f%6.2f      0001 %s" % (serial, a['name'], a['res'], a['chain'], a['r'], x[0], x[1], x[2], 1.0, c, a['name'][1]))
    serial += 1
    lines.append("TER   %5d      %3s %1s%4d" % (serial, last['res'], last['chain'], last['r']))
    return lines
traj = [l.rstrip('\n') for l in open(d + '/[%s-%s]_Transition Trajectory.pdb' % (id1, id2))]
mine = []
for s in range(M):
    mine.append("MODEL      %3d" % (s + first_model)); mine += place(s); mine.append("ENDMDL")
got = [l for l in traj if l.startswith(('MODEL', 'ATOM', 'TER', 'ENDMDL'))]
print('trajectory lines', len(got), 'equal' if got == mine else 'DIFFER')
if got != mine:
    for a, b in zip(got, mine):
        if a != b: print(' got ', a); print(' mine', b); break
# energies
A0 = steps[0]; B0 = steps[-1]
def dist(p, i, j):
    dx = f(p[0, i] - p[0, j]); dy = f(p[1, i] - p[1, j]); dz = f(p[2, i] - p[2, j])
    return f(math.sqrt(f(f(f(dy * dy) + f(dx * dx)) + f(dz * dz))))
rows = []
D = (B0 - A0).astype(f)
def dot(a, b):
    s = f(0)
    for i in range(N): s = f(s + f(f(f(a[0, i] * b[0, i]) + f(a[1, i] * b[1, i])) + f(a[2, i] * b[2, i])))
    return s
norm = dot(D, D)
hg = f(f(0.5) * gam)
for s in range(M):
    e1 = f(0); e2 = f(0)
    for i in range(N - 1):
        for j in range(i + 1, N):
            dd = dist(steps[s], i, j); a_ = dist(A0, i, j); b_ = dist(B0, i, j)
            if a_ <= cut: t = f(dd - a_); e1 = f(e1 + f(f(t * t) * hg))
            if b_ <= cut: t = f(dd - b_); e2 = f(e2 + f(f(t * t) * hg))
    x1 = e1; x2 = f(e2 - dlt); t = f(x1 - x2)
    en = f(f(0.5) * f(f(x1 + x2) - f(math.sqrt(f(f(t * t) + f(eps * f(f(4) * eps)))))))
    W = (steps[s] - A0).astype(f)
    rate = f(0) if norm == 0 else f(dot(W, D) / norm)
    Q = (rate * D + A0).astype(f)
    rows.append("%5d%12.6f    %12.6f    %12.6f    %12.6f    %12.6f" % (s + 1, rate, rmsd(Q, steps[s]), en, e1, e2))
got = [l.rstrip('\n') for l in open(d + '/[%s-%s]_Energy Evaluation[%02d].dat' % (id1, id2, it))][1:]
print('energy rows', len(got), 'equal' if got == rows else 'DIFFER')
if got != rows:
    for a, b in zip(got, rows):
        if a != b: print(' got ', a); print(' mine', b)

#!/usr/bin/env python3
"""Reference values for PreferenceModelTest.cpp, computed independently of the C++ model.

The Laplace fit is solved here in 50-digit arithmetic (mpmath) with a plain Newton iteration on
the posterior mode (by bisection for a case where plain Newton does not settle), exact normal distribution functions and explicit matrix inverses, so it
shares no code and no rounding with the model under test.

Needs Python 3 and the mpmath package (Debian: python3-mpmath; or pip install mpmath).
Run: python3 tests/guess/preference_model_reference.py
It prints the latent values, log evidence, predictions and covariance that the tests
TwoPointsWithAHotAnswer, ThreePointsWithIntervalsPairsAndASingleBound and
SharpAnswersThatDisagreeStillReachTheMode compare against. Neither
the build nor the test suite runs it; run it again by hand when those cases change.
"""
from mpmath import mp, mpf, sqrt, exp, log, erfc, matrix, inf, det

mp.dps = 50

SQRT5 = sqrt(5)


def kernel(channel_distances, scales):
    r2 = sum(mpf(d) / mpf(l) ** 2 for d, l in zip(channel_distances, scales))
    r = sqrt(r2)
    return (1 + SQRT5 * r + mpf(5) / 3 * r2) * exp(-SQRT5 * r)


def Phi(z):
    return erfc(-z / sqrt(2)) / 2


def phi(z):
    return exp(-z * z / 2) / sqrt(2 * mp.pi)


def probability(d, lo, hi, s):
    """P(lo <= d + e <= hi); a lower bound alone as the upper tail itself, which 1 - Phi would
    round to 0 far below the bound even at 50 digits."""
    if hi == inf:
        return Phi((d - lo) / s) if lo != -inf else mpf(1)
    lower = Phi((lo - d) / s) if lo != -inf else mpf(0)
    return Phi((hi - d) / s) - lower


def log_likelihood(d, lo, hi, s):
    return log(probability(d, lo, hi, s))


def derivatives(d, lo, hi, s):
    """First and second derivative of the log-likelihood in d, by exact formulas."""
    zl = (lo - d) / s if lo != -inf else None
    zh = (hi - d) / s if hi != inf else None
    P = probability(d, lo, hi, s)
    pl = phi(zl) if zl is not None else 0
    ph = phi(zh) if zh is not None else 0
    g = (pl - ph) / (s * P)
    tl = zl * pl if zl is not None else 0
    th = zh * ph if zh is not None else 0
    second = (tl - th) / (s * s * P) - g * g
    return g, second


def fit(n, distance, observations, scales):
    K = matrix(n, n)
    for i in range(n):
        for j in range(n):
            K[i, j] = mpf("1.000001") if i == j else kernel(distance(i, j), scales)
    Kinv = K ** -1
    f = matrix(n, 1)
    for _ in range(100):
        g = matrix(n, 1)
        W = matrix(n, n)
        for a, b, lo, hi, s in observations:
            d = f[a] - (f[b] if b >= 0 else 0)
            ga, second = derivatives(d, lo, hi, s)
            g[a] += ga
            W[a, a] -= second
            if b >= 0:
                g[b] -= ga
                W[b, b] -= second
                W[a, b] += second
                W[b, a] += second
        step = (Kinv + W) ** -1 * (W * f + g) - f
        f = f + step
        if max(abs(x) for x in step) < mpf(10) ** -40:
            break
    ll = sum(log_likelihood(f[a] - (f[b] if b >= 0 else 0), lo, hi, s) for a, b, lo, hi, s in observations)
    B = Kinv + W
    evidence = ll - (f.T * Kinv * f)[0] / 2 - log(det(K)) / 2 - log(det(B)) / 2
    return K, Kinv, B, f, evidence


def predict(K, Kinv, B, f, k):
    mean = (k.T * Kinv * f)[0]
    v = Kinv * k
    variance = 1 - (k.T * v)[0] + (v.T * (B ** -1) * v)[0]
    return mean, variance


def show(name, value):
    print(f"{name} = {mp.nstr(value, 17)}")


def two_points_hot():
    # One channel, squared distance 0.09 at length scale 0.3 (r = 1); f(0) - f(1) in [0.9, inf).
    scales = [0.3]
    distance = lambda i, j: [0.09 if i != j else 0.0]
    K, Kinv, B, f, evidence = fit(2, distance, [(0, 1, mpf("0.9"), inf, mpf("0.35"))], scales)
    print("# two points, Hot")
    show("latent0", f[0]); show("latent1", f[1]); show("evidence", evidence)
    k = matrix([1, kernel([0.09], scales)])  # a query with the distances of point 0
    mean, variance = predict(K, Kinv, B, f, k)
    show("meanAtPoint0", mean); show("varianceAtPoint0", variance)


def three_points():
    # Two channels; Warmer (1 over 0), Same (2 against 1), a pick (2 over 0) and a one-sided
    # answer on point 2 alone.
    scales = [0.3, 0.5]
    table = {(0, 1): [0.04, 0.10], (0, 2): [0.09, 0.02], (1, 2): [0.01, 0.16]}
    distance = lambda i, j: [0.0, 0.0] if i == j else table[(min(i, j), max(i, j))]
    observations = [
        (1, 0, mpf("0.15"), mpf("0.9"), mpf("0.35")),
        (2, 1, mpf("-0.15"), mpf("0.15"), mpf("0.35")),
        (2, 0, mpf(0), inf, mpf("0.3")),
        (2, -1, -inf, mpf("0.5"), mpf("0.6")),
    ]
    K, Kinv, B, f, evidence = fit(3, distance, observations, scales)
    print("# three points")
    for i in range(3):
        show(f"latent{i}", f[i])
    show("evidence", evidence)
    # Two queries: q0 with distances to the points (0.02,0.05), (0.01,0.03), (0.05,0.01);
    # q1 with (0.2,0.3), (0.1,0.1), (0.3,0.2); between them (0.12,0.08).
    q = [[[0.02, 0.05], [0.01, 0.03], [0.05, 0.01]], [[0.2, 0.3], [0.1, 0.1], [0.3, 0.2]]]
    ks = [matrix([kernel(q[m][i], scales) for i in range(3)]) for m in range(2)]
    for m in range(2):
        mean, variance = predict(K, Kinv, B, f, ks[m])
        show(f"mean{m}", mean); show(f"variance{m}", variance)
    Binv = B ** -1
    cross = kernel([0.12, 0.08], scales) - (ks[0].T * Kinv * ks[1])[0] + ((Kinv * ks[0]).T * Binv * (Kinv * ks[1]))[0]
    show("covariance01", cross)


def sharp_answers_that_disagree():
    # One point, f in [0.1, 0.6] with noise 0.01 and f >= 2 with noise 0.05. The posterior is
    # concave, so its mode is the one root of psi'(f) = l'(f) - f / K: bisection finds it without
    # the Newton steps whose control the case tests.
    observations = [(mpf("0.1"), mpf("0.6"), mpf("0.01")), (mpf(2), inf, mpf("0.05"))]
    K = mpf("1.000001")
    slope = lambda f: sum(derivatives(f, lo, hi, s)[0] for lo, hi, s in observations) - f / K
    print("# one point between two sharp answers")
    show("latent0", mp.findroot(slope, (mpf("0.1"), mpf(2)), solver="bisect"))


if __name__ == "__main__":
    two_points_hot()
    three_points()
    sharp_answers_that_disagree()
